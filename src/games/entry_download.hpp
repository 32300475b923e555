#pragma once
// One manifest file on its way to disk: every piece of the body is counted, hashed and
// written as it arrives, nothing is read back. Its calls run on the blocking pool, one at a
// time, while the transfer itself waits on its socket in the HTTP client; a body that came
// whole in one read is kept by the client's thread and written by finish.
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "games/install_fs.hpp"
#include "games/verify.hpp"
#include "platform/folder_fd.hpp"
#include "games/views.hpp"

namespace quorvel::games {

// Receives progress from the download's thread; it must hand the message on and return at
// once (the download waits for it).
using ProgressSink = std::function<void(const InstallProgress&)>;

// Byte counts over the whole version.
struct ProgressCounter {
  int64_t total = 0;
  int64_t downloaded = 0;
  int64_t last_sent = 0;
  ProgressSink sink;

  static constexpr int64_t kStep = 1'048'576;
  // After n more bytes reached the disk: one message per kStep, never at start or end.
  void add(int64_t written);
};

class EntryDownload {
 public:
  // The file lands at `relative` below the staging folder open as `staging`: never anywhere
  // else, whatever happens to the folder's path meanwhile.
  EntryDownload(const ManifestEntryView& entry, int staging, std::filesystem::path relative,
                ProgressCounter& progress);
  ~EntryDownload();
  EntryDownload(const EntryDownload&) = delete;
  EntryDownload& operator=(const EntryDownload&) = delete;

  // The answer's head arrived with a success status: folders and file are created.
  void open();
  // One piece of the body; false stops reading (too many bytes, or a kept failure).
  bool feed(std::span<const char> piece);
  // A success answer whose whole body arrived at once: kept, without any file work, until
  // finish opens the file and feeds it as one piece.
  void keep_whole(std::string body);
  // The body ended; read_error is the HTTP client's text when reading it failed. Checks
  // size and digest; the file reaches the disk only with flush_staging.
  std::expected<void, std::string> finish(const std::optional<std::string>& read_error);

  // A success head arrived (the request itself did not fail).
  bool answered() const { return opened_ || came_whole_; }

  // Where the file was written and which file it is, for the check before the swap.
  const std::filesystem::path& relative() const { return relative_; }
  const platform::FileId& file_id() const { return file_id_; }

 private:
  void close_file();
  void start_writeback(int64_t written);

  static constexpr int64_t kWritebackStep = 4 << 20;

  const ManifestEntryView& entry_;
  int staging_;
  std::filesystem::path relative_;
  platform::FileId file_id_;
  ProgressCounter& progress_;
  Sha256 digest_;
  int64_t received_ = 0;
  int fd_ = -1;
  int64_t writeback_offset_ = 0;
  int64_t pending_writeback_ = 0;
  bool opened_ = false;
  bool came_whole_ = false;
  bool stopped_for_size_ = false;
  std::optional<std::string> failure_;
  std::optional<std::string> kept_;
};

// After the last file and before the swap: every file and folder below staging goes to
// disk in one pass, so no single file's flush holds up the next download. A failure is the
// save failure with the system's text. Blocking.
std::expected<void, std::string> flush_staging(const InstallFs& files, const std::filesystem::path& staging);

}  // namespace quorvel::games

#include "games/entry_download.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "games/texts.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;

void ProgressCounter::add(int64_t written) {
  downloaded += written;
  if (downloaded - last_sent >= kStep) {
    last_sent = downloaded;
    if (sink) sink(InstallProgress{downloaded, total});
  }
}

EntryDownload::EntryDownload(const ManifestEntryView& entry, int staging, fs::path relative,
                             ProgressCounter& progress)
    : entry_(entry), staging_(staging), relative_(std::move(relative)), progress_(progress) {}

EntryDownload::~EntryDownload() { close_file(); }

void EntryDownload::close_file() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void EntryDownload::open() {
  opened_ = true;
  // Each folder on the way is made and entered relative to the one before, never through a
  // link: a staging folder that was taken away meanwhile gets nothing written anywhere else.
  platform::UniqueFd folder;
  int at = staging_;
  for (const auto& part : relative_.parent_path()) {
    if (::mkdirat(at, part.c_str(), 0755) != 0 && errno != EEXIST) {
      failure_ = std::string(kDownloadDirFailedPrefix) + platform::os_error_text(errno);
      return;
    }
    auto next = platform::open_folder_at(at, part.native());
    if (!next) {
      failure_ = std::string(kDownloadDirFailedPrefix) + platform::os_error_text(next.error());
      return;
    }
    folder = std::move(*next);
    at = folder.get();
  }
  fd_ =
      ::openat(at, relative_.filename().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd_ < 0) {
    failure_ = std::string(kSaveFailed) + platform::os_error_text(errno);
    return;
  }
  if (auto id = platform::id_of(fd_)) file_id_ = *id;
}

void EntryDownload::start_writeback(int64_t written) {
#ifdef __linux__
  // Hands the written range to the disk now, so the flush pass before the swap waits only
  // for the tail instead of the whole file. Failures surface at that pass.
  pending_writeback_ += written;
  if (pending_writeback_ < kWritebackStep) return;
  ::sync_file_range(fd_, writeback_offset_, pending_writeback_, SYNC_FILE_RANGE_WRITE);
  writeback_offset_ += pending_writeback_;
  pending_writeback_ = 0;
#else
  (void)written;
#endif
}

bool EntryDownload::feed(std::span<const char> piece) {
  if (failure_) return false;
  const auto n = static_cast<int64_t>(piece.size());
  received_ += n;
  if (received_ > entry_.size) {
    stopped_for_size_ = true;
    return false;
  }
  digest_.update(piece);
  const char* data = piece.data();
  size_t left = piece.size();
  while (left > 0) {
    const ssize_t w = ::write(fd_, data, left);
    if (w < 0) {
      if (errno == EINTR) continue;
      failure_ = std::string(kSaveFailed) + platform::os_error_text(errno);
      return false;
    }
    data += w;
    left -= static_cast<size_t>(w);
  }
  start_writeback(n);
  progress_.add(n);
  return true;
}

void EntryDownload::keep_whole(std::string body) {
  came_whole_ = true;
  kept_ = std::move(body);
}

std::expected<void, std::string> EntryDownload::finish(const std::optional<std::string>& read_error) {
  if (!opened_) open();
  if (kept_) {
    feed(*kept_);
    kept_.reset();
  }
  if (failure_) return std::unexpected(*failure_);
  if (read_error && !stopped_for_size_) {
    return std::unexpected("Download von " + entry_.file_name + " abgebrochen: " + *read_error);
  }
  auto verified = verify_download(entry_, received_, digest_);
  if (::close(std::exchange(fd_, -1)) != 0 && verified) {
    return std::unexpected(std::string(kSaveFailed) + platform::os_error_text(errno));
  }
  return verified;
}

std::expected<void, std::string> flush_staging(const InstallFs& files, const fs::path& staging) {
  // syncfs reports the write-back failures of the whole file system (Linux 5.8 and later),
  // so one call covers every file; the folders follow so the names are durable too.
  if (auto synced = files.sync_file_system(staging); !synced) {
    return std::unexpected(std::string(kSaveFailed) + synced.error());
  }
  sync_folder_tree(files, staging);
  return {};
}

}  // namespace quorvel::games

#pragma once
// Folders held open by descriptor. A path is looked up again from the top at every use, so a
// folder that someone else may write (a shared games folder, the temporary folder) can be
// swapped for a link between two uses; a descriptor stays with the folder that was opened.
#include <sys/stat.h>
#include <sys/types.h>

#include <expected>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace quorvel::platform {

// One open descriptor, closed with its owner.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept;
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd();

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

// What makes a file or folder the one that was checked, whatever its name is now.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FileId&) const = default;
  static FileId of(const struct stat& st) { return {st.st_dev, st.st_ino}; }
};

// The identity of what `fd` holds; errno on failure.
std::expected<FileId, int> id_of(int fd);

// The folder `name` in the folder `parent`, never through a link in its place (ELOOP or
// ENOTDIR then). Errors are errno values.
std::expected<UniqueFd, int> open_folder_at(int parent, const std::string& name);

// `base` as it stands (its path is the caller's own, links and all), then every part of
// `inside` from there without following a link. An empty `inside` opens `base` itself.
std::expected<UniqueFd, int> open_folder_inside(const std::filesystem::path& base,
                                                const std::filesystem::path& inside);
// The same from the folder open as `base`, which stays open.
std::expected<UniqueFd, int> open_folder_inside(int base, const std::filesystem::path& inside);

// The names in the folder open as `folder`, without "." and "..".
std::expected<std::vector<std::string>, int> names_in(int folder);

}  // namespace quorvel::platform

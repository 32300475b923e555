/*
 * Opens folders one path part at a time, each relative to the descriptor of the one before, and
 * lists names through a descriptor. Failures come back as errno values, read right after the
 * failing call, before another call can change them.
 */
#include "platform/folder_fd.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::platform {

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
  // Without this test a self-move would close the descriptor and then keep its number.
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UniqueFd::~UniqueFd() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<FileId, int> id_of(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::unexpected(errno);
  return FileId::of(st);
}

std::expected<UniqueFd, int> open_folder_at(int parent, const std::string& name) {
  const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(fd);
}

std::expected<UniqueFd, int> open_folder_inside(int base, const std::filesystem::path& inside) {
  // Working on a duplicate leaves the caller's base open and gives an empty path a descriptor of
  // its own to return.
  UniqueFd folder(::fcntl(base, F_DUPFD_CLOEXEC, 0));
  if (!folder) return std::unexpected(errno);
  for (const auto& part : inside.relative_path()) {
    if (part.empty() || part == ".") continue;
    // O_NOFOLLOW does not stop "..", which is a real folder entry and would lead out of the base.
    if (part == "..") return std::unexpected(EINVAL);
    auto next = open_folder_at(folder.get(), part.native());
    if (!next) return next;
    folder = std::move(*next);
  }
  return folder;
}

std::expected<UniqueFd, int> open_folder_inside(const std::filesystem::path& base,
                                                const std::filesystem::path& inside) {
  UniqueFd folder(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return std::unexpected(errno);
  return open_folder_inside(folder.get(), inside);
}

std::expected<std::vector<std::string>, int> names_in(int folder) {
  // fdopendir takes over the descriptor and closedir closes it, so the caller's own must not be
  // handed in.
  const int copy = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return std::unexpected(errno);
  DIR* dir = ::fdopendir(copy);
  if (dir == nullptr) {
    const int error = errno;
    ::close(copy);
    return std::unexpected(error);
  }
  ::rewinddir(dir);  // the copy shares its position with the original
  std::vector<std::string> names;
  // readdir returns null both at the end and on failure; only errno tells them apart, so it has to
  // start at zero.
  errno = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  const int error = errno;
  ::closedir(dir);
  if (error != 0) return std::unexpected(error);
  return names;
}

}  // namespace quorvel::platform

/*
 * Carries out an installation's folder steps on the real file system and turns failures into the
 * system's text. Removal, renaming and the file-system sync report failure to their caller, while
 * the existence test and the folder sync swallow it. The tree walk goes through the InstallFs it
 * is given, so an override sees each folder synced.
 */
#include "games/install_fs.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;

bool InstallFs::exists(const fs::path& path) const {
  std::error_code ec;
  // Looks at the link itself, not its target, so a dangling link still counts as existing.
  const auto status = fs::symlink_status(path, ec);
  return !ec && fs::exists(status);
}

std::expected<void, std::string> InstallFs::remove_all(const platform::TreeRemoval& removal) const {
  if (auto removed = platform::remove_tree(removal); !removed) {
    return std::unexpected(platform::os_error_text(removed.error()));
  }
  return {};
}

std::expected<void, std::string> InstallFs::rename(const fs::path& from, const fs::path& to) const {
  std::error_code ec;
  fs::rename(from, to, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  return {};
}

void InstallFs::sync_folder(const fs::path& folder) const {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::expected<void, std::string> InstallFs::sync_file_system(const fs::path& folder) const {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(platform::os_error_text(errno));
#ifdef __linux__
  const int synced = ::syncfs(fd);
#else
  ::sync();  // reports nothing: only Linux tells of write-back failures here
  const int synced = 0;
#endif
  // Saved before close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (synced != 0) return std::unexpected(platform::os_error_text(error));
  return {};
}

const InstallFs& real_install_fs() {
  static const InstallFs instance;
  return instance;
}

void sync_folder_tree(const InstallFs& files, const fs::path& root) {
  files.sync_folder(root);
  std::error_code ec;
  // Links to folders are not descended into, and the walk ends quietly at the first error.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code type_ec;
    if (it->is_directory(type_ec) && !it->is_symlink(type_ec)) files.sync_folder(it->path());
  }
}

}  // namespace quorvel::games

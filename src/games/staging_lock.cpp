#include "games/staging_lock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "games/texts.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;
using platform::UniqueFd;

namespace {

// A folder that is created, taken or removed by others again and again ends the attempt.
constexpr int kAttempts = 8;

enum class Taken { Yes, Held, Unsupported };

Taken try_lock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Taken::Yes;
  return errno == EWOULDBLOCK ? Taken::Held : Taken::Unsupported;
}

// Whether `name` in `parent` is still the folder open as `fd`.
bool still_there(int parent, const std::string& name, int fd) {
  struct stat st {};
  const auto held = platform::id_of(fd);
  return held && ::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode) &&
         platform::FileId::of(st) == *held;
}

std::string folder_failed(int error) {
  return std::string(kDownloadDirFailedPrefix) + platform::os_error_text(error);
}

}  // namespace

std::expected<std::optional<StagingLock>, std::string> StagingLock::for_install(
    const InstallFolders& folders) {
  std::error_code ec;
  fs::create_directories(folders.download_dir, ec);
  if (ec) return std::unexpected(std::string(kDownloadDirFailedPrefix) + platform::os_error_text(ec));
  auto download_dir = platform::open_folder_inside(folders.download_dir, {});
  if (!download_dir) return std::unexpected(folder_failed(download_dir.error()));
  const std::string root_name = folders.staging_root.filename().native();
  if (::mkdirat(download_dir->get(), root_name.c_str(), 0755) != 0 && errno != EEXIST) {
    return std::unexpected(folder_failed(errno));
  }
  // Never through a link: the staging root must be the download folder's own.
  auto root = platform::open_folder_at(download_dir->get(), root_name);
  if (!root) return std::unexpected(folder_failed(root.error()));

  const std::string name = folders.staging.filename().native();
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    auto folder = platform::open_folder_at(root->get(), name);
    if (!folder) {
      if (folder.error() == ENOENT) {
        if (::mkdirat(root->get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
          return std::unexpected(folder_failed(errno));
        }
        continue;
      }
      if (folder.error() == ENOTDIR || folder.error() == ELOOP) {
        // A file or a link of that name is nobody's installation.
        if (::unlinkat(root->get(), name.c_str(), 0) != 0 && errno != ENOENT) {
          return std::unexpected(folder_failed(errno));
        }
        continue;
      }
      return std::unexpected(folder_failed(folder.error()));
    }
    // A file system without locks still installs: nothing else can be known there.
    if (try_lock(folder->get()) == Taken::Held) return std::optional<StagingLock>{};
    // Taken away between the open and the lock (a launcher's tidying): start afresh.
    if (!still_there(root->get(), name, folder->get())) continue;
    auto id = platform::id_of(folder->get());
    if (!id) return std::unexpected(folder_failed(id.error()));
    StagingLock lock;
    lock.staging_id_ = *id;
    lock.held_.push_back(std::move(*folder));
    return std::optional<StagingLock>(std::move(lock));
  }
  return std::unexpected(std::string(kAlreadyInstalling));
}

std::optional<StagingLock> StagingLock::for_tidying(const InstallFolders& folders) {
  StagingLock lock;
  // The staging folder first: a swap moves it into the version folder's place, never back.
  for (const fs::path& path : {folders.staging, folders.version}) {
    auto parent = platform::open_folder_inside(path.parent_path(), {});
    if (!parent) {
      if (parent.error() == ENOENT) continue;
      return std::nullopt;
    }
    auto folder = platform::open_folder_at(parent->get(), path.filename().native());
    if (!folder) {
      // No folder, no installation in it; a link or a file is nobody's working folder.
      if (folder.error() == ENOENT || folder.error() == ENOTDIR || folder.error() == ELOOP) continue;
      return std::nullopt;
    }
    // Unknown is held: tidying must never take what someone may be working in.
    if (try_lock(folder->get()) != Taken::Yes) return std::nullopt;
    lock.held_.push_back(std::move(*folder));
  }
  return lock;
}

}  // namespace quorvel::games

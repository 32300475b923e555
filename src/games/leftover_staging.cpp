#include "games/leftover_staging.hpp"

#include <string>

#include "games/paths.hpp"
#include "games/staging_lock.hpp"
#include "games/swap.hpp"
#include "games/texts.hpp"
#include "platform/fatal.hpp"
#include "platform/folder_fd.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;

namespace {

// The folder name of the installation an entry belongs to: a backup is its version's.
std::string owner_folder(const std::string& entry) {
  if (entry.size() > kBackupSuffix.size() && entry.ends_with(kBackupSuffix)) {
    return entry.substr(0, entry.size() - kBackupSuffix.size());
  }
  return entry;
}

}  // namespace

void remove_leftover_staging(const fs::path& download_dir, const InstallFs& files) {
  const fs::path root = download_dir / ".staging";
  // Held open for the whole sweep and every removal walks from it: a link in its place, then
  // or later, leads nowhere else.
  auto held = platform::open_folder_inside(download_dir, ".staging");
  if (!held) {
    const int error = held.error();
    if (error != ENOENT && error != ELOOP && error != ENOTDIR) {
      platform::warn_line(leftover_not_removed_warning(root.string(), platform::os_error_text(error)));
    }
    return;
  }
  auto entries = platform::names_in(held->get());
  if (!entries) {
    platform::warn_line(
        leftover_not_removed_warning(root.string(), platform::os_error_text(entries.error())));
    return;
  }
  for (const std::string& entry : *entries) {
    const InstallFolders folders = install_folders(download_dir, owner_folder(entry));
    const fs::path path = root / entry;
    // Held for the removal, so no installation starts into the folder meanwhile; skipped
    // while any launcher's installation works in it.
    const auto lock = StagingLock::for_tidying(folders);
    if (!lock) continue;
    if (path == folders.backup && !files.exists(folders.version)) continue;
    const platform::TreeRemoval removal{.base = root, .base_fd = held->get(), .inside = entry};
    if (auto removed = files.remove_all(removal); !removed) {
      platform::warn_line(leftover_not_removed_warning(path.string(), removed.error()));
    }
  }
}

}  // namespace quorvel::games

/*
 * Lays out an installation's folders and exchanges versions by renaming, with the old version kept
 * as a backup until the new one is in place. restore_interrupted_swap has to run before
 * swap_into_place, which begins by deleting any backup, and after an interruption that backup can
 * be the only installed copy.
 */
#include "games/swap.hpp"

#include "games/paths.hpp"
#include "games/texts.hpp"
#include "platform/fatal.hpp"

namespace quorvel::games {

InstallFolders install_folders(const std::filesystem::path& download_dir, const std::string& folder_name) {
  InstallFolders f;
  f.download_dir = download_dir;
  f.staging_root = download_dir / ".staging";
  f.staging = f.staging_root / folder_name;
  f.version = download_dir / folder_name;
  f.backup = f.staging_root / (folder_name + std::string(kBackupSuffix));
  return f;
}

platform::TreeRemoval removal_of(const InstallFolders& folders, const std::filesystem::path& folder,
                                 std::optional<platform::FileId> expected) {
  // The relative path is worked out from the text alone: D/.staging/F becomes .staging/F below D.
  return {.base = folders.download_dir,
          .inside = folder.lexically_relative(folders.download_dir),
          .expected = expected};
}

void restore_interrupted_swap(const InstallFs& files, const InstallFolders& folders) {
  // With a version folder present, the backup is only a leftover, which the next swap clears.
  if (files.exists(folders.version) || !files.exists(folders.backup)) return;
  if (files.rename(folders.backup, folders.version)) {
    // The rename changed two parent folders, so both are synced.
    files.sync_folder(folders.staging_root);
    files.sync_folder(folders.download_dir);
  }
}

void remove_failed_download(const InstallFs& files, const InstallFolders& folders,
                            const platform::FileId& staging) {
  if (!files.exists(folders.staging)) return;
  if (auto removed = files.remove_all(removal_of(folders, folders.staging, staging)); !removed) {
    platform::warn_line(std::string(kFailedDownloadNotRemovedWarning) + removed.error());
  }
}

std::expected<void, std::string> swap_into_place(const InstallFs& files, const InstallFolders& folders) {
  if (files.exists(folders.backup)) {
    // A failure here returns before the installed version has been touched.
    if (auto removed = files.remove_all(removal_of(folders, folders.backup)); !removed) {
      return std::unexpected(std::string(kBackupNotRemovedPrefix) + removed.error());
    }
  }
  bool moved = false;
  if (files.exists(folders.version)) {
    if (auto renamed = files.rename(folders.version, folders.backup); !renamed) {
      return std::unexpected(std::string(kPreviousNotReplacedPrefix) + renamed.error());
    }
    moved = true;
  }
  if (auto activated = files.rename(folders.staging, folders.version); !activated) {
    // The activation error is the one reported. Should this rename fail too, the backup stays for
    // restore_interrupted_swap.
    if (moved) (void)files.rename(folders.backup, folders.version);
    return std::unexpected(std::string(kNotActivatedPrefix) + activated.error());
  }
  // The new version must be on disk before the only other copy of the old one goes.
  sync_folder_tree(files, folders.version);
  files.sync_folder(folders.staging_root);
  files.sync_folder(folders.download_dir);
  // The new version is already active, so a backup that cannot be removed is no failure.
  if (moved) (void)files.remove_all(removal_of(folders, folders.backup));
  return {};
}

}  // namespace quorvel::games

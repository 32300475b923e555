/*
 * Goes through the install records and, for each whose folder is gone, takes the staging lock and
 * hands the folders to the swap's own restore step. At start-up a sweep of the staging folder
 * follows; it keeps a backup whose version folder is missing, so restoring first leaves fewer
 * behind.
 */
#include "games/interrupted_swap.hpp"

#include "games/leftover_staging.hpp"
#include "games/paths.hpp"
#include "games/staging_lock.hpp"
#include "games/swap.hpp"

namespace quorvel::games {

void restore_interrupted_swaps(const std::vector<app::InstalledVersion>& installs, const InstallFs& files) {
  for (const auto& record : installs) {
    const std::filesystem::path& version = record.path;
    if (!version.is_absolute() || files.exists(version)) continue;
    const auto name = version_folder_name(record.version_name);
    // For version name "1.0" a path ending in "/1.0" passes, while "/2.0" or "/1.0/" (empty last
    // name) is skipped.
    if (!name || version.filename().native() != *name) continue;
    const InstallFolders folders = install_folders(version.parent_path(), *name);
    // Another launcher's swap in its middle looks just like an interrupted one.
    const auto lock = StagingLock::for_tidying(folders);
    if (!lock) continue;
    restore_interrupted_swap(files, folders);
  }
}

void recover_interrupted_installs(const std::vector<app::InstalledVersion>& installs,
                                  const std::filesystem::path& download_dir, const InstallFs& files) {
  restore_interrupted_swaps(installs, files);
  remove_leftover_staging(download_dir, files);
}

}  // namespace quorvel::games

#pragma once
// The folders of one installation and the swap that puts a complete download in place.
#include <expected>
#include <filesystem>
#include <string>

#include "games/install_fs.hpp"

namespace quorvel::games {

struct InstallFolders {
  std::filesystem::path download_dir;  // D
  std::filesystem::path staging_root;  // D/.staging
  std::filesystem::path staging;       // D/.staging/F
  std::filesystem::path version;       // D/F
  std::filesystem::path backup;        // D/.staging/F.old
};

InstallFolders install_folders(const std::filesystem::path& download_dir, const std::string& folder_name);

// An earlier swap that ended between its two renames left the installed version only in
// the backup: put it back before anything else touches the folders. Blocking.
void restore_interrupted_swap(const InstallFs& files, const InstallFolders& folders);

// A failed installation's own partial download goes, so a full disk gets its space back; the
// backup, which may hold the kept previous version, is never touched. A failure only warns.
// Blocking.
void remove_failed_download(const InstallFs& files, const InstallFolders& folders);

// Clears a leftover backup, moves the version folder aside, moves the staging folder into
// its place (putting the old one back when that fails), makes the renames durable and
// drops the backup. Blocking.
std::expected<void, std::string> swap_into_place(const InstallFs& files, const InstallFolders& folders);

}  // namespace quorvel::games

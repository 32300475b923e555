#pragma once
// The folders of one installation and the swap that puts a complete download in place.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "games/install_fs.hpp"
#include "platform/folder_fd.hpp"

namespace quorvel::games {

struct InstallFolders {
  std::filesystem::path download_dir;  // D
  std::filesystem::path staging_root;  // D/.staging
  std::filesystem::path staging;       // D/.staging/F
  std::filesystem::path version;       // D/F
  std::filesystem::path backup;        // D/.staging/F.old
};

InstallFolders install_folders(const std::filesystem::path& download_dir, const std::string& folder_name);

// A folder of the installation, to remove: found from the download folder, never through a
// link, and when `expected` is set only while it is still that folder.
platform::TreeRemoval removal_of(const InstallFolders& folders, const std::filesystem::path& folder,
                                 std::optional<platform::FileId> expected = std::nullopt);

// An earlier swap that ended between its two renames left the installed version only in
// the backup: put it back before anything else touches the folders. Blocking.
void restore_interrupted_swap(const InstallFs& files, const InstallFolders& folders);

// A failed installation's own partial download (the folder it created, `staging`) goes, so a
// full disk gets its space back; the backup, which may hold the kept previous version, is
// never touched. A failure only warns. Blocking.
void remove_failed_download(const InstallFs& files, const InstallFolders& folders,
                            const platform::FileId& staging);

// Clears a leftover backup, moves the version folder aside, moves the staging folder into
// its place (putting the old one back when that fails), makes the renames durable and
// drops the backup. Blocking.
std::expected<void, std::string> swap_into_place(const InstallFs& files, const InstallFolders& folders);

}  // namespace quorvel::games

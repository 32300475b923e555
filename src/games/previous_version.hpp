#pragma once
// Which folder an installation may delete once the new version is recorded, and the
// guarded removal itself.
#include <filesystem>
#include <optional>

#include "app/app_config.hpp"
#include "games/install_fs.hpp"

namespace quorvel::games {

// None without a replaced record, while the game runs, or when the replaced record names
// the new folder itself (verbatim prefixes, separators and drive case ignored).
std::optional<std::filesystem::path> previous_version_to_remove(
    const std::optional<app::InstalledVersion>& replaced, const std::filesystem::path& new_folder,
    bool game_running);

// The stored path comes from a file the user can edit: only an existing real folder named
// like the replaced version, and none of "/", the home folder, the download directory or a
// folder holding the new version, is removed. Anything else, and a failed removal, only
// prints the warning line. Blocking.
void remove_previous_version(const InstallFs& files, const std::filesystem::path& folder,
                             const std::string& replaced_version_name,
                             const std::filesystem::path& download_dir,
                             const std::filesystem::path& new_folder);

}  // namespace quorvel::games

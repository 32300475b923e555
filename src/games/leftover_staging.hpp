#pragma once
// A launcher killed during an installation leaves its partial download under ".staging", and
// a kill between the swap's steps a backup there: gigabytes nobody would ever see again.
#include <filesystem>

#include "games/install_fs.hpp"

namespace quorvel::games {

// Removes every entry of the download folder's ".staging" except what a running installation
// of any launcher holds and a backup whose version folder is missing (it may be the only copy of an installed
// version). Run it after the interrupted swaps were put back. Only a real folder is looked
// into, never a link in its place, and nothing outside it is touched. A removal that fails
// prints one warning with its cause and the others go on. Blocking.
void remove_leftover_staging(const std::filesystem::path& download_dir,
                             const InstallFs& files = real_install_fs());

}  // namespace quorvel::games

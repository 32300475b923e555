#pragma once
// A launcher killed between the two renames of a same-folder reinstall leaves the installed
// version only in the backup folder, while its record still names the version folder.
#include <filesystem>
#include <vector>

#include "app/app_config.hpp"
#include "games/install_fs.hpp"

namespace quorvel::games {

// Puts each record's version back from its backup where the version folder is missing,
// unless an installation into that folder is running in any launcher (it is then in the
// middle of its own swap). Records whose folder is not named after their version are left alone: the stored
// path comes from a file the user can edit. Blocking.
void restore_interrupted_swaps(const std::vector<app::InstalledVersion>& installs,
                               const InstallFs& files = real_install_fs());

// Start-up's tidying after a launcher that was killed mid-installation: the swaps are put
// back first, then the leftovers under the download folder's ".staging" go; what another
// launcher's installation works in is left alone. Blocking.
void recover_interrupted_installs(const std::vector<app::InstalledVersion>& installs,
                                  const std::filesystem::path& download_dir,
                                  const InstallFs& files = real_install_fs());

}  // namespace quorvel::games

#pragma once
// Which installation works in a version's folders, seen by every launcher on this machine:
// other processes, other users, launchers with their own configuration folders on one
// download folder. It is an flock on the staging folder itself, taken before the first byte
// is written and held until the swap is done; it ends with its holder, killed or not. The
// staging folder keeps the lock when the swap moves it into the version folder's place.
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "games/swap.hpp"
#include "platform/folder_fd.hpp"

namespace quorvel::games {

class StagingLock {
 public:
  // The staging folder D/.staging/F for a new installation, created when missing (with D
  // and D/.staging) and taken over when a dead installation left it. None when another
  // installation holds it; the player's text when the folders cannot be made. Blocking.
  static std::expected<std::optional<StagingLock>, std::string> for_install(const InstallFolders& folders);

  // For start-up's tidying: every folder where an installation of F may be working (its
  // staging folder, and its version folder, where a finished swap leaves the staging
  // folder until the installation ends), locked; none when one of them is held. Blocking.
  static std::optional<StagingLock> for_tidying(const InstallFolders& folders);

  // The staging folder held: its descriptor and what makes it that folder (for_install only).
  int staging_fd() const { return held_.front().get(); }
  const platform::FileId& staging_id() const { return staging_id_; }

 private:
  StagingLock() = default;
  std::vector<platform::UniqueFd> held_;  // for_install: the staging folder alone
  platform::FileId staging_id_;
};

}  // namespace quorvel::games

#include "games/leftover_staging.hpp"

#include <string>
#include <vector>

#include "games/install_claims.hpp"
#include "games/paths.hpp"
#include "games/swap.hpp"
#include "games/texts.hpp"
#include "platform/fatal.hpp"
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
  std::error_code ec;
  // A link in its place would lead the removal into a folder that is not ours.
  if (!fs::is_directory(fs::symlink_status(root, ec))) return;
  std::vector<std::string> entries;
  for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    entries.push_back(it->path().filename().native());
  }
  if (ec) {
    platform::warn_line(leftover_not_removed_warning(root.string(), platform::os_error_text(ec)));
    return;
  }
  for (const std::string& entry : entries) {
    const InstallFolders folders = install_folders(download_dir, owner_folder(entry));
    const fs::path path = root / entry;
    // Held for the removal, so no installation starts into the folder meanwhile.
    const auto claim = InstallClaim::for_folder(folders.staging);
    if (!claim) continue;
    if (path == folders.backup && !files.exists(folders.version)) continue;
    if (auto removed = files.remove_all(path); !removed) {
      platform::warn_line(leftover_not_removed_warning(path.string(), removed.error()));
    }
  }
}

}  // namespace quorvel::games

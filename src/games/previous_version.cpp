/*
 * Decides whether the version that an installation replaced may be deleted, and deletes it under
 * guards. The decision is made on paths and the running flag alone. The removal resolves the
 * stored path, tests it against the folders that must survive, and hands on the identity of the
 * folder it saw. A refusal and a failed removal both end in one warning line, so the caller gets
 * no result.
 */
#include "games/previous_version.hpp"

#include "games/paths.hpp"
#include "games/texts.hpp"
#include "platform/env.hpp"
#include "platform/folder_fd.hpp"
#include "platform/fatal.hpp"
#include "platform/path_compare.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;

std::optional<fs::path> previous_version_to_remove(const std::optional<app::InstalledVersion>& replaced,
                                                   const fs::path& new_folder, bool game_running) {
  if (!replaced || game_running) return std::nullopt;
  // Both sides are simplified only for the comparison; the caller gets the stored path back
  // unchanged.
  const std::string old_plain = platform::simplify_verbatim(replaced->path.native());
  const std::string new_plain = platform::simplify_verbatim(new_folder.native());
  if (platform::same_path(old_plain, new_plain)) return std::nullopt;
  return replaced->path;
}

namespace {

// The folder as it was checked (its path with every link resolved, and what it is), or the
// reason it must stay.
std::expected<std::pair<fs::path, platform::FileId>, std::string> checked(const fs::path& folder,
                                                                          const std::string& version_name,
                                                                          const fs::path& download_dir,
                                                                          const fs::path& new_folder) {
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  // The status does not follow a final link, so a link to a folder is refused here, before
  // canonical would resolve it away.
  if (!fs::is_directory(status)) return std::unexpected(std::string(kNotAVersionFolder));
  const fs::path real = fs::canonical(folder, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));
  auto opened = platform::open_folder_inside(real.parent_path(), real.filename());
  if (!opened) return std::unexpected(platform::os_error_text(opened.error()));
  // The identity is read from the open descriptor, so it belongs to the folder that was opened,
  // not to whatever takes its name later.
  auto id = platform::id_of(opened->get());
  if (!id) return std::unexpected(platform::os_error_text(id.error()));

  // The other side is resolved too, so a home folder or download directory reached through a link
  // still matches.
  auto same_as = [&](const fs::path& other) {
    std::error_code other_ec;
    const fs::path resolved = fs::weakly_canonical(other, other_ec);
    return !other_ec && resolved == real;
  };
  const auto refused = std::unexpected(std::string(kNotAVersionFolder));
  if (real == real.root_path() || same_as(download_dir)) return refused;
  if (auto home = platform::env_utf8("HOME"); home && !home->empty() && same_as(*home)) return refused;
  std::error_code new_ec;
  const fs::path new_real = fs::weakly_canonical(new_folder, new_ec);
  // Deleting a parent would take the new version along: with the old folder at /games/1.0 and the
  // new one at /games/1.0/2.0 this refuses. A new folder that cannot be resolved refuses as well.
  if (new_ec || platform::path_starts_with(new_real.native(), real.native())) return refused;
  // The name is compared after links are resolved, so the real folder must carry the version's
  // name.
  const auto expected_name = version_folder_name(version_name);
  if (!expected_name || real.filename().native() != *expected_name) return refused;
  return std::pair{real, *id};
}

}  // namespace

void remove_previous_version(const InstallFs& files, const fs::path& folder,
                             const std::string& replaced_version_name, const fs::path& download_dir,
                             const fs::path& new_folder) {
  auto found = checked(folder, replaced_version_name, download_dir, new_folder);
  std::string reason;
  if (found) {
    // Only the folder that was checked goes, whatever stands under its name by now.
    const auto& [real, id] = *found;
    auto removed = files.remove_all({.base = real.parent_path(), .inside = real.filename(), .expected = id});
    if (removed) return;
    reason = removed.error();
  } else {
    reason = found.error();
  }
  platform::warn_line(previous_version_not_removed_warning(folder.string(), reason));
}

}  // namespace quorvel::games

#include "games/previous_version.hpp"

#include "games/paths.hpp"
#include "games/texts.hpp"
#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "platform/path_compare.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;

std::optional<fs::path> previous_version_to_remove(const std::optional<app::InstalledVersion>& replaced,
                                                   const fs::path& new_folder, bool game_running) {
  if (!replaced || game_running) return std::nullopt;
  const std::string old_plain = platform::simplify_verbatim(replaced->path.native());
  const std::string new_plain = platform::simplify_verbatim(new_folder.native());
  if (platform::same_path(old_plain, new_plain)) return std::nullopt;
  return replaced->path;
}

namespace {

// The reason a folder must stay, or none when it may go.
std::optional<std::string> refusal(const fs::path& folder, const std::string& version_name,
                                   const fs::path& download_dir, const fs::path& new_folder) {
  std::error_code ec;
  const auto status = fs::symlink_status(folder, ec);
  if (ec) return platform::os_error_text(ec);
  if (!fs::is_directory(status)) return std::string(kNotAVersionFolder);
  const fs::path real = fs::canonical(folder, ec);
  if (ec) return platform::os_error_text(ec);

  auto same_as = [&](const fs::path& other) {
    std::error_code other_ec;
    const fs::path resolved = fs::weakly_canonical(other, other_ec);
    return !other_ec && resolved == real;
  };
  if (real == real.root_path() || same_as(download_dir)) return std::string(kNotAVersionFolder);
  if (auto home = platform::env_utf8("HOME"); home && !home->empty() && same_as(*home)) {
    return std::string(kNotAVersionFolder);
  }
  std::error_code new_ec;
  const fs::path new_real = fs::weakly_canonical(new_folder, new_ec);
  if (new_ec || platform::path_starts_with(new_real.native(), real.native())) {
    return std::string(kNotAVersionFolder);
  }
  const auto expected_name = version_folder_name(version_name);
  if (!expected_name || real.filename().native() != *expected_name) return std::string(kNotAVersionFolder);
  return std::nullopt;
}

}  // namespace

void remove_previous_version(const InstallFs& files, const fs::path& folder,
                             const std::string& replaced_version_name, const fs::path& download_dir,
                             const fs::path& new_folder) {
  auto reason = refusal(folder, replaced_version_name, download_dir, new_folder);
  if (!reason) {
    auto removed = files.remove_all(folder);
    if (removed) return;
    reason = removed.error();
  }
  platform::warn_line(previous_version_not_removed_warning(folder.string(), *reason));
}

}  // namespace quorvel::games

#pragma once
// The installed-version records of config.json as an installation changes them.
#include <optional>
#include <vector>

#include "app/app_config.hpp"

namespace quorvel::games {

// Takes out every record of the new record's server, platform and game (a hand-edited
// file may hold several) and appends the new one; the others keep their order. Gives the
// first record taken out: the version this installation replaces.
std::optional<app::InstalledVersion> record_install(std::vector<app::InstalledVersion>& installs,
                                                    app::InstalledVersion record);

// The versionSlug of the first record of this server, this platform and the game.
std::optional<std::string> find_installed_slug(const std::vector<app::InstalledVersion>& installs,
                                               const std::string& server, int64_t game_id);

}  // namespace quorvel::games

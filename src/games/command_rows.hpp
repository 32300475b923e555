#pragma once
// The dispatcher's rows of the game commands: api_get_games, api_get_game_versions,
// api_get_version_history, api_get_available_channels, api_get_manifest,
// api_install_version, api_get_installed_versions, api_launch_game, app_quit.
#include <vector>

#include "ipc/dispatcher.hpp"

namespace quorvel::games {

std::vector<ipc::CommandRow> games_command_rows();

}  // namespace quorvel::games

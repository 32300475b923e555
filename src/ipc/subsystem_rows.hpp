#pragma once
// The table rows of the game and account commands. The community subsystem lists its own
// rows (community::community_command_rows); start-up joins all of them into one table.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "account/session_commands.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::ipc {

// What the account commands need from outside the application core. A command whose hook is
// empty stays out of the table (and so answers "Command <name> not found").
struct AccountHooks {
  // The shell's opener: the sign-in page in the default browser (api_login_browser).
  std::function<std::expected<void, std::string>(std::string url)> open_url;
  // The games subsystem's stop of every play session (api_logout).
  account::StopAllSessions stop_all_sessions;
};

// api_get_games, api_get_game_versions, api_get_version_history, api_get_available_channels,
// api_get_manifest, api_install_version, api_get_installed_versions, api_launch_game, app_quit.
std::vector<CommandRow> games_command_rows();

// api_get_current_user, api_check_session, and with their hooks api_login_browser and
// api_logout.
std::vector<CommandRow> account_command_rows(AccountHooks hooks);

}  // namespace quorvel::ipc

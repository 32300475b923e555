#pragma once
// The dispatcher's rows of the account commands.
#include <expected>
#include <functional>
#include <string>
#include <vector>

#include "account/session_commands.hpp"
#include "ipc/dispatcher.hpp"

namespace quorvel::account {

// What the account commands need from outside the application core. A command whose hook is
// empty stays out of the table (and so answers "Command <name> not found").
struct AccountHooks {
  // The shell's opener: the sign-in page in the default browser (api_login_browser).
  std::function<std::expected<void, std::string>(std::string url)> open_url;
  // The games subsystem's stop of every play session (api_logout).
  StopAllSessions stop_all_sessions;
};

// api_get_current_user, api_check_session, and with their hooks api_login_browser and
// api_logout.
std::vector<ipc::CommandRow> account_command_rows(AccountHooks hooks);

}  // namespace quorvel::account

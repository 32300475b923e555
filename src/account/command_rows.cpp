/*
 * Builds the dispatcher's rows for the account commands, each binding a command name to a
 * coroutine over the call's state. The rows that depend on a hook are added only when that hook is
 * set, and the login row wraps its hook in the shell that the login runs with.
 */
#include "account/command_rows.hpp"

#include "account/browser_login.hpp"

namespace quorvel::account {

namespace asio = boost::asio;

using ipc::Answer;
using ipc::command_row;
using ipc::CommandCall;
using ipc::CommandRow;

namespace {

// Free coroutines holding their own copies, so no lambda capture has to outlive a call.
asio::awaitable<Answer> login(app::AppState& state, LoginShell shell) {
  co_return co_await api_login_browser(state, std::move(shell));
}

// stop is a copy in this coroutine's frame, so it lives until the awaited logout has finished.
asio::awaitable<Answer> logout(app::AppState& state, StopAllSessions stop) {
  co_return co_await api_logout(state, stop);
}

}  // namespace

std::vector<CommandRow> account_command_rows(AccountHooks hooks) {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("api_get_current_user", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return co_await api_get_current_user(c.state());
  }));
  rows.push_back(command_row("api_check_session", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return co_await api_check_session(c.state());
  }));
  if (hooks.open_url) {
    rows.push_back(command_row("api_login_browser", [open = hooks.open_url](CommandCall& c) {
      LoginShell shell;
      shell.open_url = open;
      // The captured pointer shares ownership of the app until the login ends, and it may be null,
      // hence the test.
      shell.bring_window_forward = [app = c.shared_app()] {
        if (app) app->bring_main_window_forward();
      };
      return login(c.state(), std::move(shell));
    }));
  }
  if (hooks.stop_all_sessions) {
    rows.push_back(command_row(
        "api_logout", [stop = hooks.stop_all_sessions](CommandCall& c) { return logout(c.state(), stop); }));
  }
  return rows;
}

}  // namespace quorvel::account

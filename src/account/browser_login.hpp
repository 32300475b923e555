#pragma once
// The command api_login_browser: OAuth 2 authorisation code with PKCE (S256) through the
// system browser and a loopback redirect listener.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <expected>
#include <functional>
#include <string>

#include "app/app_state.hpp"
#include "app/view_json.hpp"

namespace quorvel::account {

struct LoginShell {
  // Opens the URL in the default browser (the shell's opener); the error is its own text.
  std::function<std::expected<void, std::string>(std::string url)> open_url;
  // Raises the main window after a successful login; failures are ignored. May be empty.
  std::function<void()> bring_window_forward;
  // How long the login waits for the browser's redirect.
  std::chrono::steady_clock::duration wait_limit = std::chrono::seconds(600);
};

// Answers null, or the player's error text. A newer login cancels one still waiting.
boost::asio::awaitable<app::CommandResult> api_login_browser(app::AppState& state, LoginShell shell);

}  // namespace quorvel::account

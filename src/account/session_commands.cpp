/*
 * Answers the account commands from the server and the token kept in state.api. Each command
 * fetches a configuration, makes one API call with it and turns the result into JSON text or an
 * error text. The token is dropped in two cases, a 401 during the session check and any logout.
 */
#include "account/session_commands.hpp"

#include "account/texts.hpp"
#include "account/token_store.hpp"
#include "api/operations/authentication.hpp"
#include "api/operations/playtime.hpp"
#include "api/operations/users.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/texts.hpp"
#include "platform/fatal.hpp"

namespace quorvel::account {

namespace asio = boost::asio;

asio::awaitable<CommandResult> api_get_current_user(app::AppState& state) {
  api::Configuration config = co_await api::rest::api_config(*state.api);
  auto user = co_await api::operations::me(std::move(config));
  if (!user) {
    co_return std::unexpected(api::rest::api_error_text(api::rest::to_api_error(std::move(user.error()))));
  }
  // The answer is a bare array read by position, so a missing field has to be an error and cannot
  // be left out.
  if (!user->email) co_return std::unexpected("/api/users/me response is missing email");
  if (!user->username) co_return std::unexpected("/api/users/me response is missing username");
  co_return app::encode_json(std::vector<std::string>{std::move(*user->email), std::move(*user->username)});
}

asio::awaitable<CommandResult> api_check_session(app::AppState& state) {
  api::Configuration config = co_await api::rest::api_config(*state.api);
  // The playtime itself is discarded; the request only shows whether the server still accepts the
  // token.
  auto playtime = co_await api::operations::my_playtime(std::move(config));
  if (playtime) co_return std::string("null");
  api::rest::ErrorObject failure = api::rest::to_api_error(std::move(playtime.error()));
  // Null when the failure carries no API status. Such failures, and statuses like 500, keep the
  // token, so a server outage signs nobody out.
  const auto* refused = failure.api_status_error();
  if (refused != nullptr && refused->status == 401) co_await set_token(*state.api, std::nullopt);
  co_return std::unexpected(api::rest::api_error_text(std::move(failure)));
}

asio::awaitable<CommandResult> api_logout(app::AppState& state, const StopAllSessions& stop_all_sessions) {
  // The sessions are closed while the token still authorises it.
  if (stop_all_sessions) co_await stop_all_sessions(state);
  // Fetched before set_token below, since the server call needs the token that is about to go.
  api::Configuration config = co_await api::rest::api_config(*state.api);
  auto logout = co_await api::operations::auth_logout(std::move(config));
  if (!logout) {
    platform::warn_line(std::string(kLogoutFailedWarning) + api::rest::display_client_error(logout.error()));
  }
  co_await set_token(*state.api, std::nullopt);
  co_return std::string("null");
}

}  // namespace quorvel::account

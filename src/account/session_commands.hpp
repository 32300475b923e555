#pragma once
// The commands around the stored token: who is signed in, whether the session still holds,
// and logout.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <string>

#include "app/app_state.hpp"
#include "app/view_json.hpp"

namespace quorvel::account {

using app::CommandResult;

// Closes every open play session (the games subsystem's stop_all_sessions); its problems are
// only printed there.
using StopAllSessions = std::function<boost::asio::awaitable<void>(app::AppState&)>;

// ["email","username"]; the stored token is never touched.
boost::asio::awaitable<CommandResult> api_get_current_user(app::AppState& state);

// null; a 401 clears the token before the session text is answered.
boost::asio::awaitable<CommandResult> api_check_session(app::AppState& state);

// Stops the play sessions, ends the server session, clears the token; always null.
boost::asio::awaitable<CommandResult> api_logout(app::AppState& state,
                                                 const StopAllSessions& stop_all_sessions);

}  // namespace quorvel::account

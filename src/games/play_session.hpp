#pragma once
// The play session of a running game: heartbeats while it runs, the stop when it ends, the
// stop of every session on logout and quit, and quitting the launcher.
#include <boost/asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>

#include "api/configuration.hpp"
#include "api/rest/error_object.hpp"
#include "app/app_state.hpp"
#include "games/process.hpp"

namespace quorvel::games {

// The durations of a session's companions; tests scale them down.
struct PlaySessionOptions {
  std::chrono::milliseconds heartbeat_period{30'000};
  // Pause after failed attempt n: n times this.
  std::chrono::milliseconds retry_pause{2'000};
  // Called as each companion ends (tests wait on them; empty in the launcher).
  std::function<void(int64_t session_id)> on_heartbeat_end;
  std::function<void(int64_t session_id)> on_watcher_end;
};

using RunningGamesTable = std::shared_ptr<runtime::Locked<app::RunningGames>>;
using SessionResult = std::expected<void, api::rest::ErrorObject>;
using SessionAttempt = std::function<boost::asio::awaitable<SessionResult>()>;

inline constexpr int kMaxAttempts = 3;

// Closes the session on the server with a fresh copy of the configuration; the answer must
// read as a StopPlaySessionResponse.
boost::asio::awaitable<SessionResult> stop_play_session(const api::ApiClient& client, int64_t session_id);

// "Warnung: Spielsitzung {id} konnte nicht beendet werden: {error}" on standard error.
void warn_session_not_stopped(int64_t session_id, const api::rest::ErrorObject& error);

// Up to three attempts; after failed attempt n < 3 one warning line and a pause of
// n * retry_pause. Gives the third failure.
boost::asio::awaitable<SessionResult> with_retries(const SessionAttempt& attempt,
                                                   std::chrono::milliseconds retry_pause);

// Every period, while the table still maps the game to this session, one heartbeat with
// retries; failures only warn. Ends at the first check that finds another session or none.
boost::asio::awaitable<void> heartbeat_task(RunningGamesTable games, std::shared_ptr<api::ApiClient> client,
                                            int64_t game_id, int64_t session_id, PlaySessionOptions options);

// Waits for the game's end, takes its entry out if it still holds this session, and then
// closes the session with retries.
boost::asio::awaitable<void> exit_watcher_task(GameProcess process, RunningGamesTable games,
                                               std::shared_ptr<api::ApiClient> client, int64_t game_id,
                                               int64_t session_id, PlaySessionOptions options);

// Empties the table under one lock, then closes each taken session once; failures only
// warn. Game processes are left running.
boost::asio::awaitable<void> stop_all_sessions(app::AppState& state);

// The application's exit with a code (the shell's AppHandle::exit).
using ExitApp = std::function<void(int code)>;

// app_quit: closes every session, then asks the application to exit with 0.
boost::asio::awaitable<void> app_quit(app::AppState& state, const ExitApp& exit_app);

// The tray's "Beenden": the same, as a task of its own.
boost::asio::awaitable<void> quit_task(std::shared_ptr<app::AppState> state, ExitApp exit_app);

}  // namespace quorvel::games

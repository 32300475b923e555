/*
 * Keeps a play session alive on the server while its game runs and closes it when the game exits
 * or the launcher quits. The running-game table coordinates this: the heartbeat and the exit
 * watcher act only while it maps the game to their own session, and whoever removes the entry
 * takes on the stop request. The table's lock is released before each server call here, so a slow
 * answer or a retry pause does not block other users of the table.
 */
#include "games/play_session.hpp"

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <string>
#include <utility>
#include <vector>

#include "api/operations/playtime.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/conversions.hpp"
#include "games/texts.hpp"
#include "platform/fatal.hpp"

namespace quorvel::games {

namespace asio = boost::asio;
using api::rest::ErrorObject;

namespace {

asio::awaitable<void> pause(std::chrono::milliseconds duration) {
  asio::steady_timer timer(co_await asio::this_coro::executor, duration);
  co_await timer.async_wait(asio::use_awaitable);
}

asio::awaitable<SessionResult> send_heartbeat(const api::ApiClient& client, int64_t session_id) {
  api::Configuration config = co_await api::rest::api_config(client);
  auto answer = co_await api::operations::heartbeat(std::move(config), session_id);
  if (!answer) co_return std::unexpected(api::rest::to_api_error_heartbeat(std::move(answer.error())));
  co_return SessionResult{};
}

// True while the table still maps the game to this session.
asio::awaitable<bool> still_open(const RunningGamesTable& games, int64_t game_id, int64_t session_id) {
  auto table = co_await games->lock();
  auto it = table->find(game_id);
  // The session is compared as well as the game, since a relaunch reuses the game id: a task for
  // session 7 that finds session 9 in the table knows its own is over.
  co_return it != table->end() && it->second == session_id;
}

}  // namespace

void warn_session_not_stopped(int64_t session_id, const ErrorObject& error) {
  platform::warn_line(session_not_stopped_warning(session_id, error.text()));
}

asio::awaitable<SessionResult> stop_play_session(const api::ApiClient& client, int64_t session_id) {
  api::Configuration config = co_await api::rest::api_config(client);
  auto answer = co_await api::operations::stop_session(std::move(config), session_id);
  if (!answer) co_return std::unexpected(api::rest::to_api_error_stop_session(std::move(answer.error())));
  co_return SessionResult{};
}

asio::awaitable<SessionResult> with_retries(const SessionAttempt& attempt,
                                            std::chrono::milliseconds retry_pause) {
  for (int n = 1;; ++n) {
    SessionResult result = co_await attempt();
    // The last failure is returned without a warning or a pause; reporting it is the caller's
    // part.
    if (result || n == kMaxAttempts) co_return result;
    platform::warn_line(retry_warning(n, result.error().text()));
    // The pause grows with the attempt: with a retry_pause of 2 s, the wait is 2 s after the first
    // failure and 4 s after the second.
    co_await pause(retry_pause * n);
  }
}

asio::awaitable<void> heartbeat_task(RunningGamesTable games, std::shared_ptr<api::ApiClient> client,
                                     int64_t game_id, int64_t session_id, PlaySessionOptions options) {
  // Named, not a temporary inside the co_await: g++ 12 destroys such lambdas twice.
  const SessionAttempt beat = [&client, session_id]() { return send_heartbeat(*client, session_id); };
  for (;;) {
    // Waiting comes before the check, so the first heartbeat goes out one period after the start
    // and a game that ended during the pause gets none.
    co_await pause(options.heartbeat_period);
    const bool open = co_await still_open(games, game_id, session_id);
    if (!open) break;
    // A heartbeat that fails in all its attempts does not end the loop; the next period tries
    // again.
    SessionResult result = co_await with_retries(beat, options.retry_pause);
    if (!result) {
      platform::warn_line(heartbeat_failed_warning(session_id, result.error().text()));
    }
  }
  if (options.on_heartbeat_end) options.on_heartbeat_end(session_id);
}

asio::awaitable<void> exit_watcher_task(GameProcess process, RunningGamesTable games,
                                        std::shared_ptr<api::ApiClient> client, int64_t game_id,
                                        int64_t session_id, PlaySessionOptions options) {
  co_await wait_for_exit(process);
  bool removed = false;
  {
    auto table = co_await games->lock();
    auto it = table->find(game_id);
    // The entry is gone if stop_all_sessions cleared the table, which then sends the stop itself,
    // and it belongs to a newer launch if the session differs. In both cases this task must leave
    // the table and the server alone.
    if (it != table->end() && it->second == session_id) {
      table->erase(it);
      removed = true;
    }
  }
  if (removed) {
    const SessionAttempt stop = [&client, session_id]() { return stop_play_session(*client, session_id); };
    SessionResult result = co_await with_retries(stop, options.retry_pause);
    if (!result) warn_session_not_stopped(session_id, result.error());
  }
  if (options.on_watcher_end) options.on_watcher_end(session_id);
}

asio::awaitable<void> stop_all_sessions(app::AppState& state) {
  std::vector<int64_t> sessions;
  {
    auto table = co_await state.running_games->lock();
    sessions.reserve(table->size());
    for (const auto& [game_id, session_id] : *table) sessions.push_back(session_id);
    // Cleared under the same lock hold that copied the ids, so an exit watcher waking later finds
    // no entry and does not stop its session a second time.
    table->clear();
  }
  for (const int64_t session_id : sessions) {
    // One attempt per session, one after another, so no retry pauses delay the quit. A failure is
    // warned about and the remaining sessions are still stopped.
    SessionResult result = co_await stop_play_session(*state.api, session_id);
    if (!result) warn_session_not_stopped(session_id, result.error());
  }
}

asio::awaitable<void> app_quit(app::AppState& state, const ExitApp& exit_app) {
  co_await stop_all_sessions(state);
  // Comes after the stop requests have been answered, since leaving earlier could cut them off. An
  // empty callback is allowed and leaves the process running.
  if (exit_app) exit_app(0);
}

asio::awaitable<void> quit_task(std::shared_ptr<app::AppState> state, ExitApp exit_app) {
  if (!state) platform::fatal("state not managed for field `state` of the quit task");
  co_await app_quit(*state, exit_app);
}

}  // namespace quorvel::games

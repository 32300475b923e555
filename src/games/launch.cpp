/*
 * Takes a game from its install record to a running process with an open play session. The record
 * is copied out under the config lock; then, under the running-game lock, the server authorises
 * the launch, the executable's path is checked, a session is opened and the process started. Once
 * the table has its entry, two detached tasks take over: one sends heartbeats, the other waits for
 * the exit and closes the session. Both recognise their launch by the session id in that table.
 */
#include "games/launch.hpp"

#include <unistd.h>

#include <algorithm>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/this_coro.hpp>

#include "api/operations/games.hpp"
#include "api/operations/playtime.hpp"
#include "api/platform_id.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/conversions.hpp"
#include "api/rest/texts.hpp"
#include "games/bookkeeping.hpp"
#include "games/catalogue.hpp"
#include "games/paths.hpp"
#include "games/process.hpp"

extern char** environ;

namespace quorvel::games {

namespace asio = boost::asio;
using api::rest::ErrorObject;

namespace {

std::unexpected<std::string> fail(std::string_view text) { return std::unexpected(std::string(text)); }
std::unexpected<std::string> fail(ErrorObject error) {
  return std::unexpected(api::rest::api_error_text(std::move(error)));
}

asio::awaitable<std::optional<app::InstalledVersion>> find_installed(app::AppState& state, int64_t game_id) {
  const std::string platform = api::platform_id();
  auto config = co_await state.config->lock();
  auto it =
      std::find_if(config->installs.begin(), config->installs.end(), [&](const app::InstalledVersion& v) {
        return v.server == state.api_base_url && v.platform == platform && v.game_id == game_id;
      });
  if (it == config->installs.end()) co_return std::nullopt;
  // Returns a copy, so the config lock is released before the caller goes on to the running-game
  // lock and the server calls.
  co_return *it;
}

}  // namespace

asio::awaitable<std::expected<void, std::string>> launch_game(app::AppState& state, int64_t game_id,
                                                              PlaySessionOptions options) {
  const std::optional<app::InstalledVersion> installed = co_await find_installed(state, game_id);
  if (!installed) co_return fail(kNotInstalledText);

  int64_t session_id = 0;
  std::optional<GameProcess> process;
  {
    // Held until the entry is in, so two launches of one game never both get past here.
    auto games = co_await state.running_games->lock();
    if (games->contains(game_id)) co_return fail(kAlreadyRunningText);

    // Each operation consumes its configuration by move, so a new one is fetched before the
    // session call below.
    api::Configuration config = co_await api::rest::api_config(*state.api);
    auto authorised = co_await api::operations::authorize_launch(std::move(config), installed->version_slug);
    if (!authorised) co_return fail(api::rest::to_api_error_authorize_launch(std::move(authorised.error())));
    if (!authorised->version) co_return fail(ErrorObject(std::string(kNoVersionText)));
    auto version = game_version_from_response(std::move(*authorised->version));
    if (!version) co_return fail(std::move(version.error()));

    // The path is the server's, so it is reduced to plain names under the install folder:
    // "bin\game.exe" becomes bin/game.exe, "../game" is refused. Doing this before the session
    // starts means a refused path leaves no session to close.
    auto relative = safe_relative_path(version->launch_executable);
    if (!relative) co_return fail(relative.error());
    const std::filesystem::path executable = installed->path / *relative;

    config = co_await api::rest::api_config(*state.api);
    auto started = co_await api::operations::start_session(
        std::move(config), api::rest::StartPlaySessionRequest{.game_version_id = version->id});
    if (!started) co_return fail(api::rest::to_api_error_start_session(std::move(started.error())));
    if (!started->session_id) co_return fail(ErrorObject(std::string(kNoSessionIdText)));
    session_id = *started->session_id;

    std::optional<GameTicket> ticket;
    if (started->game_ticket) ticket = GameTicket{state.api_base_url, *started->game_ticket};
    allow_owner_execute(installed->path, executable);
    auto spawned = start_process(executable, installed->path, game_environment(environ, ticket));
    if (!spawned) {
      // The session is already open and no exit watcher exists yet, so it must be closed here. One
      // attempt is made; if that fails too it is only warned about, and the player still gets the
      // reason the start failed.
      SessionResult stopped = co_await stop_play_session(*state.api, session_id);
      if (!stopped) warn_session_not_stopped(session_id, stopped.error());
      co_return fail(std::string(kStartFailedPrefix) + spawned.error());
    }
    // Moved out of the block so the process outlives the lock. The entry is written under the same
    // lock hold, before either companion starts, because both take a missing entry to mean the
    // session is over.
    process.emplace(std::move(*spawned));
    (*games)[game_id] = session_id;
  }

  auto executor = co_await asio::this_coro::executor;
  asio::co_spawn(executor, heartbeat_task(state.running_games, state.api, game_id, session_id, options),
                 asio::detached);
  // The watcher becomes the owner of the process. It is the last user of options, so they are
  // moved here but copied for the heartbeat task above.
  asio::co_spawn(executor,
                 exit_watcher_task(std::move(*process), state.running_games, state.api, game_id, session_id,
                                   std::move(options)),
                 asio::detached);
  co_return std::expected<void, std::string>{};
}

asio::awaitable<std::expected<void, std::string>> api_launch_game(app::AppState& state, int64_t game_id) {
  co_return co_await launch_game(state, game_id);
}

asio::awaitable<std::optional<std::string>> installed_version_slug(app::AppState& state, int64_t game_id) {
  auto config = co_await state.config->lock();
  co_return find_installed_slug(config->installs, state.api_base_url, game_id);
}

}  // namespace quorvel::games

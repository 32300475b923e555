/*
 * Builds the rows that tie command names to the games and account functions. A handler reads its
 * arguments from the CommandCall by key, awaits the function with the application state and, where
 * that function has not already produced an Answer, encodes the result into one. The games rows
 * capture nothing; two account rows carry a copy of a hook and hand it to a free coroutine. The
 * application state is passed by reference throughout, so it must outlive the running calls.
 */
#include "ipc/subsystem_rows.hpp"

#include "account/browser_login.hpp"
#include "games/catalogue.hpp"
#include "games/install.hpp"
#include "games/launch.hpp"
#include "games/manifest.hpp"
#include "ipc/encoding.hpp"

namespace quorvel::ipc {

namespace asio = boost::asio;

namespace {

constexpr std::string_view kNoApplication = "Die Anwendung ist nicht erreichbar";

CommandRow task(std::string_view name, AsyncHandler handler) { return {name, std::move(handler)}; }

// Free coroutines holding their own copies, so no lambda capture has to outlive a call.
asio::awaitable<Answer> login(app::AppState& state, account::LoginShell shell) {
  // The shell is a by-value parameter and so lives in this coroutine's frame until the sign-in has
  // finished; the state is only referenced.
  co_return co_await account::api_login_browser(state, std::move(shell));
}

asio::awaitable<Answer> logout(app::AppState& state, account::StopAllSessions stop) {
  // Here stop is passed on as an lvalue, and the frame's copy keeps it valid for the whole wait.
  co_return co_await account::api_logout(state, stop);
}

}  // namespace

std::vector<CommandRow> games_command_rows() {
  std::vector<CommandRow> rows;
  // This lambda is itself a coroutine, which works because it captures nothing: a coroutine
  // lambda's captures live in the lambda object, not in the coroutine frame.
  rows.push_back(task("api_get_games", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return reply(co_await games::api_get_games(c.state()), encode_game_views);
  }));
  rows.push_back(task("api_get_game_versions", [](CommandCall& c) -> asio::awaitable<Answer> {
    // An optional argument is read into a local first and then moved into the call, so the
    // subsystem receives its own string.
    std::optional<std::string> channel = c.optional_text("channel");
    co_return reply(co_await games::api_get_game_versions(c.state(), std::move(channel)),
                    encode_game_version_views);
  }));
  rows.push_back(task("api_get_version_history", [](CommandCall& c) -> asio::awaitable<Answer> {
    const int64_t game_id = c.int64("gameId");
    std::optional<std::string> channel = c.optional_text("channel");
    co_return reply(co_await games::api_get_version_history(c.state(), game_id, std::move(channel)),
                    encode_game_version_views);
  }));
  rows.push_back(task("api_get_available_channels", [](CommandCall& c) -> asio::awaitable<Answer> {
    // The small lambda adapts encode_texts to the by-value list this result is encoded from.
    co_return reply(co_await games::api_get_available_channels(c.state()),
                    [](std::vector<std::string> texts) { return encode_texts(texts); });
  }));
  rows.push_back(task("api_get_manifest", [](CommandCall& c) -> asio::awaitable<Answer> {
    std::string slug = c.text("versionSlug");
    co_return reply(co_await games::api_get_manifest(c.state(), std::move(slug)), encode_manifest_entry_views);
  }));
  rows.push_back(task("api_install_version", [](CommandCall& c) -> asio::awaitable<Answer> {
    const int64_t game_id = c.int64("gameId");
    std::string slug = c.text("versionSlug");
    std::string name = c.text("versionName");
    // Sending only queues the message for the page, so the download never waits on it.
    games::ProgressSink progress = [channel = c.channel("onProgress")](const games::InstallProgress& p) {
      // The channel is held in the sink's capture, and the sink is moved into the install call, so
      // it stays reachable for as long as the install keeps the sink.
      channel->send(games::install_progress_json(p));
    };
    co_return reply(co_await games::api_install_version(c.state(), game_id, std::move(slug), std::move(name),
                                                        std::move(progress)));
  }));
  rows.push_back(task("api_get_installed_versions", [](CommandCall& c) -> asio::awaitable<Answer> {
    // The awaited list goes straight to its encoder without reply(), so this row has no error
    // branch of its own.
    co_return encode_installed_versions(co_await games::api_get_installed_versions(c.state()));
  }));
  rows.push_back(task("api_launch_game", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return reply(co_await games::api_launch_game(c.state(), c.int64("gameId")));
  }));
  rows.push_back(task("app_quit", [](CommandCall& c) -> asio::awaitable<Answer> {
    // Without the application handle nothing could end the process: say so instead of
    // answering as if it had quit.
    std::shared_ptr<AppControl> app = c.shared_app();
    if (!app) co_return std::unexpected(std::string(kNoApplication));
    // The lambda takes its own share of the handle, so the application object is still there when
    // the exit code arrives.
    games::ExitApp exit_app = [app](int code) { app->exit(code); };
    co_await games::app_quit(c.state(), exit_app);
    // Reached only when app_quit returns to its caller; the page then gets a null value.
    co_return encode_null();
  }));
  return rows;
}

std::vector<CommandRow> account_command_rows(AccountHooks hooks) {
  std::vector<CommandRow> rows;
  rows.push_back(task("api_get_current_user", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return co_await account::api_get_current_user(c.state());
  }));
  rows.push_back(task("api_check_session", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return co_await account::api_check_session(c.state());
  }));
  // The check runs once, while the table is built, so a hook has to be set before this call;
  // setting it later adds no row.
  if (hooks.open_url) {
    // This handler is a plain function returning login()'s coroutine, not a coroutine itself. The
    // captured hook is copied into the shell before anything suspends.
    rows.push_back(task("api_login_browser", [open = hooks.open_url](CommandCall& c) {
      account::LoginShell shell;
      shell.open_url = open;
      // The handle may be null here, unlike in app_quit: sign-in still works and merely leaves the
      // window where it is.
      shell.bring_window_forward = [app = c.shared_app()] {
        if (app) app->bring_main_window_forward();
      };
      return login(c.state(), std::move(shell));
    }));
  }
  if (hooks.stop_all_sessions) {
    rows.push_back(task("api_logout", [stop = hooks.stop_all_sessions](CommandCall& c) {
      return logout(c.state(), stop);
    }));
  }
  return rows;
}

}  // namespace quorvel::ipc

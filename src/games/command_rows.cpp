/*
 * Binds the name of each game command to a coroutine that calls the matching function with the
 * shared state and turns its outcome into an Answer. Rows with arguments receive them already
 * decoded into one of the structs from command_args.hpp, owned by the coroutine, so strings can be
 * moved on. Most outcomes pass through reply, with an encoder where the success carries a list.
 * The installed versions and the quit command build their answers themselves.
 */
#include "games/command_rows.hpp"

#include "app/view_json.hpp"
#include "games/catalogue.hpp"
#include "games/command_args.hpp"
#include "games/install.hpp"
#include "games/launch.hpp"
#include "games/manifest.hpp"
#include "games/texts.hpp"
#include "ipc/encoding.hpp"

namespace quorvel::games {

namespace asio = boost::asio;

using ipc::Answer;
using ipc::command_row;
using ipc::CommandCall;
using ipc::CommandRow;
using ipc::reply;

namespace {

// Handed to reply as the encoder; taking the list by value lets it be moved into the JSON writer.
// The channel names use it too, with plain strings as the element type.
template <class View>
std::string encode_views(std::vector<View> views) {
  return app::encode_json(std::move(views));
}

}  // namespace

std::vector<CommandRow> games_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("api_get_games", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return reply(co_await api_get_games(c.state()), encode_views<GameView>);
  }));
  rows.push_back(command_row(
      "api_get_game_versions", [](CommandCall& c, GetGameVersionsArgs a) -> asio::awaitable<Answer> {
        co_return reply(co_await api_get_game_versions(c.state(), std::move(a.channel)),
                        encode_views<GameVersionView>);
      }));
  rows.push_back(command_row(
      "api_get_version_history", [](CommandCall& c, GetVersionHistoryArgs a) -> asio::awaitable<Answer> {
        co_return reply(co_await api_get_version_history(c.state(), a.game_id, std::move(a.channel)),
                        encode_views<GameVersionView>);
      }));
  rows.push_back(command_row("api_get_available_channels", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return reply(co_await api_get_available_channels(c.state()), encode_views<std::string>);
  }));
  rows.push_back(
      command_row("api_get_manifest", [](CommandCall& c, GetManifestArgs a) -> asio::awaitable<Answer> {
        co_return reply(co_await api_get_manifest(c.state(), std::move(a.version_slug)),
                        encode_views<ManifestEntryView>);
      }));
  // The sink takes over the page's channel and so keeps it alive while the installation holds the
  // sink. It is called from the blocking pool while pieces are written, not from this coroutine.
  rows.push_back(
      command_row("api_install_version", [](CommandCall& c, InstallVersionArgs a) -> asio::awaitable<Answer> {
        // Sending only queues the message for the page, so the download never waits on it.
        ProgressSink progress = [channel = std::move(a.on_progress)](const InstallProgress& p) {
          channel->send(install_progress_json(p));
        };
        co_return reply(co_await api_install_version(c.state(), a.game_id, std::move(a.version_slug),
                                                     std::move(a.version_name), std::move(progress)));
      }));
  rows.push_back(command_row("api_get_installed_versions", [](CommandCall& c) -> asio::awaitable<Answer> {
    co_return app::json_write_installed_versions(co_await api_get_installed_versions(c.state()));
  }));
  rows.push_back(
      command_row("api_launch_game", [](CommandCall& c, LaunchGameArgs a) -> asio::awaitable<Answer> {
        co_return reply(co_await api_launch_game(c.state(), a.game_id));
      }));
  rows.push_back(command_row("app_quit", [](CommandCall& c) -> asio::awaitable<Answer> {
    // Without the application handle nothing could end the process: say so instead of
    // answering as if it had quit.
    std::shared_ptr<ipc::AppControl> app = c.shared_app();
    if (!app) co_return std::unexpected(std::string(kNoApplication));
    // The callback holds its own reference to the application handle. It lives in this coroutine's
    // frame, so it stays valid across the wait below, and null is answered only if app_quit
    // returns.
    ExitApp exit_app = [app](int code) { app->exit(code); };
    co_await app_quit(c.state(), exit_app);
    co_return ipc::encode_null();
  }));
  return rows;
}

}  // namespace quorvel::games

#pragma once
// The server's catalogue for the web UI: games, versions for this platform, a game's
// version history and the release channels. Nothing is cached: every call asks again.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "api/records/games.hpp"
#include "api/rest/error_object.hpp"
#include "app/app_state.hpp"
#include "games/views.hpp"

namespace quorvel::games {

// Required fields in the order id, name, slug; the cover is passed on unresolved.
std::expected<GameView, api::rest::ErrorObject> game_from_response(api::records::GameResponse game);
// Required fields in the order id, game id, game slug, name, slug, launch executable.
std::expected<GameVersionView, api::rest::ErrorObject> game_version_from_response(
    api::records::GameVersionResponse version);

boost::asio::awaitable<std::expected<std::vector<GameView>, std::string>> api_get_games(app::AppState& state);
boost::asio::awaitable<std::expected<std::vector<GameVersionView>, std::string>> api_get_game_versions(
    app::AppState& state, std::optional<std::string> channel);
boost::asio::awaitable<std::expected<std::vector<GameVersionView>, std::string>> api_get_version_history(
    app::AppState& state, int64_t game_id, std::optional<std::string> channel);
boost::asio::awaitable<std::expected<std::vector<std::string>, std::string>> api_get_available_channels(
    app::AppState& state);

}  // namespace quorvel::games

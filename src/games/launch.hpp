#pragma once
// Starting an installed game: launch authorisation, play session, the game's process and
// its companions; and the slug of a game's installed version.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_state.hpp"
#include "games/play_session.hpp"
#include "games/texts.hpp"

namespace quorvel::games {

// The whole launch, holding the running-game table from its check to the new entry. Gives
// nothing once the game runs, or the one text the player sees. options reach the companions.
boost::asio::awaitable<std::expected<void, std::string>> launch_game(app::AppState& state, int64_t game_id,
                                                                     PlaySessionOptions options = {});

// The command: its result is null.
boost::asio::awaitable<std::expected<void, std::string>> api_launch_game(app::AppState& state,
                                                                         int64_t game_id);

// The versionSlug of the first install of the game for this server (api_base_url byte for
// byte) and this platform; none when there is none. Takes only the config lock.
boost::asio::awaitable<std::optional<std::string>> installed_version_slug(app::AppState& state,
                                                                          int64_t game_id);

}  // namespace quorvel::games

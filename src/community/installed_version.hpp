#pragma once
// The slug of a game's installed version, which polls and new feedback tell the server.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>

#include "app/app_state.hpp"

namespace quorvel::community {

// The versionSlug of the first install of the game for this server (api_base_url byte for
// byte) and this platform; none when there is none. Takes only the config lock.
boost::asio::awaitable<std::optional<std::string>> installed_version_slug(app::AppState& state,
                                                                          int64_t game_id);

}  // namespace quorvel::community

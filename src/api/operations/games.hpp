/*
 * Declares the calls that list games and their versions and that authorize the launch of one
 * version.
 */
#pragma once
// REST operations of the group "games".
#include "api/operations/call.hpp"
#include "api/records/games.hpp"

namespace quorvel::api::operations {

Call<std::vector<GameResponse>, rest::AvailableGamesError> available_games(Configuration config);
// Architecture and channel have the same type, so swapping them still compiles.
Call<std::vector<GameVersionResponse>, rest::AvailableVersionsError> available_versions(
    Configuration config, std::string os, std::optional<std::string> architecture,
    std::optional<std::string> channel);
// Unlike in available_versions, the channel is required here; only the architecture may be left
// unset.
Call<std::vector<GameVersionResponse>, rest::VersionHistoryError> version_history(
    Configuration config, int64_t game_id, std::string os, std::optional<std::string> architecture,
    std::string channel);
Call<LaunchAuthorizationResponse, rest::AuthorizeLaunchError> authorize_launch(Configuration config,
                                                                               std::string version_slug);

}  // namespace quorvel::api::operations

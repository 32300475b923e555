/*
 * Turns the typed game and version calls into HTTP requests. A constant for each call holds the
 * method, route and authentication, and the function hands it to rest::execute with the
 * configuration, path values and query pairs. All four are GET requests with bearer
 * authentication.
 */
#include "api/operations/games.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

// The template arguments name the error first and the answer second, the reverse of Call, so a
// pair copied from a signature has to be swapped.
constexpr rest::Operation<rest::AvailableGamesError, std::vector<GameResponse>> kAvailableGames{
    "GET", "/api/games", rest::Auth::Bearer};
constexpr rest::Operation<rest::AvailableVersionsError, std::vector<GameVersionResponse>> kAvailableVersions{
    "GET", "/api/games/versions", rest::Auth::Bearer};
constexpr rest::Operation<rest::VersionHistoryError, std::vector<GameVersionResponse>> kVersionHistory{
    "GET", "/api/games/{gameId}/versions/history", rest::Auth::Bearer};
constexpr rest::Operation<rest::AuthorizeLaunchError, LaunchAuthorizationResponse> kAuthorizeLaunch{
    "GET", "/api/games/versions/{versionSlug}/authorize", rest::Auth::Bearer};

}  // namespace

Call<std::vector<GameResponse>, rest::AvailableGamesError> available_games(Configuration config) {
  return rest::execute(kAvailableGames, std::move(config), {});
}

Call<std::vector<GameVersionResponse>, rest::AvailableVersionsError> available_versions(
    Configuration config, std::string os, std::optional<std::string> architecture,
    std::optional<std::string> channel) {
  // The empty braces are the path values, as this route has no placeholder. Unset filters are
  // handed to add as they are, so no branch is needed here.
  return rest::execute(
      kAvailableVersions, std::move(config), {},
      rest::QueryPairs().add("os", os).add("architecture", architecture).add("channel", channel));
}

Call<std::vector<GameVersionResponse>, rest::VersionHistoryError> version_history(
    Configuration config, int64_t game_id, std::string os, std::optional<std::string> architecture,
    std::string channel) {
  // The game id belongs to the path and the rest to the query: game 42 is meant for
  // /api/games/42/versions/history.
  return rest::execute(
      kVersionHistory, std::move(config), {rest::encode_path_segment(game_id)},
      rest::QueryPairs().add("os", os).add("architecture", architecture).add("channel", channel));
}

Call<LaunchAuthorizationResponse, rest::AuthorizeLaunchError> authorize_launch(Configuration config,
                                                                               std::string version_slug) {
  return rest::execute(kAuthorizeLaunch, std::move(config), {rest::encode_path_segment(version_slug)});
}

}  // namespace quorvel::api::operations

/*
 * Fetches games, versions and channels from the server and turns the answers into views for the
 * web UI. Each coroutine obtains a fresh configuration from the state, awaits one API operation
 * and gives back either values or an error text. Game and version records pass through convert_all
 * and the matching from_response function, while the channel list reads its single field directly.
 * Failures of the call and failures of conversion both end in api_error_text, so callers see one
 * kind of error.
 */
#include "games/catalogue.hpp"

#include "api/asset_url.hpp"
#include "api/json/date_time.hpp"
#include "api/operations/games.hpp"
#include "api/platform_id.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/conversions.hpp"
#include "api/rest/texts.hpp"
#include "games/channels.hpp"

namespace quorvel::games {

namespace rest = api::rest;
using api::records::GameResponse;
using api::records::GameVersionResponse;

namespace {

inline constexpr std::string_view kDefaultChannel = "live";

// Builds texts such as "Game response is missing an id"; the caller supplies the article with the
// field name.
rest::ErrorObject missing(const char* record, const char* what) {
  return rest::ErrorObject(std::string(record) + " response is missing " + what);
}

template <class T>
std::optional<T> present(const api::json::Nullable<T>& field) {
  return field.to_optional();
}

// Converts in server order; the first record that fails decides and nothing is returned.
template <class View, class Record, class Convert>
std::expected<std::vector<View>, rest::ErrorObject> convert_all(std::vector<Record> records,
                                                                Convert convert) {
  std::vector<View> out;
  out.reserve(records.size());
  for (auto& record : records) {
    auto view = convert(std::move(record));
    // One bad record fails the whole list. If the second of three games has no slug, the caller
    // gets that error, and neither the first view nor a shortened list.
    if (!view) return std::unexpected(std::move(view.error()));
    out.push_back(std::move(*view));
  }
  return out;
}

using VersionList = std::expected<std::vector<GameVersionView>, std::string>;

// Shared ending of the two version queries. Their error types differ, so each passes the function
// that turns its own ClientError into an ErrorObject; E is deduced from the call.
template <class E>
VersionList versions_or_text(std::expected<std::vector<GameVersionResponse>, rest::ClientError<E>> answer,
                             rest::ErrorObject (*to_error)(rest::ClientError<E>)) {
  if (!answer) return std::unexpected(rest::api_error_text(to_error(std::move(answer.error()))));
  auto views = convert_all<GameVersionView>(std::move(*answer), game_version_from_response);
  if (!views) return std::unexpected(rest::api_error_text(std::move(views.error())));
  // Moves the vector out because the two expected types differ: the conversion carries an
  // ErrorObject as its error, the result a string.
  return std::move(*views);
}

}  // namespace

// The checks come before any dereference, and their order decides which field is reported when
// several are missing. Optional fields never cause a failure: an absent public_page becomes false.
std::expected<GameView, rest::ErrorObject> game_from_response(GameResponse game) {
  if (!game.id) return std::unexpected(missing("Game", "an id"));
  if (!game.name) return std::unexpected(missing("Game", "a name"));
  if (!game.slug) return std::unexpected(missing("Game", "a slug"));
  return GameView{
      .id = *game.id,
      .name = std::move(*game.name),
      .slug = std::move(*game.slug),
      .cover = std::move(game.cover),
      .tagline = present(game.tagline),
      .description = present(game.description),
      .public_page = game.public_page.value_or(false),
  };
}

// The checks run before the fields are dereferenced and moved out. A version without a channel is
// shown as "live", while an absent operating system or architecture stays absent.
std::expected<GameVersionView, rest::ErrorObject> game_version_from_response(GameVersionResponse version) {
  if (!version.id) return std::unexpected(missing("Game version", "an id"));
  if (!version.game_id) return std::unexpected(missing("Game version", "a game id"));
  if (!version.game_slug) return std::unexpected(missing("Game version", "a game slug"));
  if (!version.name) return std::unexpected(missing("Game version", "a name"));
  if (!version.slug) return std::unexpected(missing("Game version", "a slug"));
  if (!version.launch_executable) return std::unexpected(missing("Game version", "a launch executable"));
  GameVersionView view{
      .id = *version.id,
      .game_id = *version.game_id,
      .game_slug = std::move(*version.game_slug),
      .name = std::move(*version.name),
      .slug = std::move(*version.slug),
      .launch_executable = std::move(*version.launch_executable),
      .channel = version.channel.value_or(std::string(kDefaultChannel)),
      .operating_system = std::move(version.operating_system),
      .architecture = std::move(version.architecture),
      .release_notes = present(version.release_notes),
      .created_at = std::nullopt,
  };
  // Only a date that is present is converted to text; otherwise the view keeps the nullopt set
  // above.
  if (version.created_at) view.created_at = api::json::datetime_to_rfc3339(*version.created_at);
  return view;
}

boost::asio::awaitable<std::expected<std::vector<GameView>, std::string>> api_get_games(
    app::AppState& state) {
  api::Configuration config = co_await rest::api_config(*state.api);
  // Copied now because config is moved into the request below, and the covers still need the base
  // path once the answer has arrived.
  const std::string base_path = config.base_path;
  auto answer = co_await api::operations::available_games(std::move(config));
  if (!answer) {
    co_return std::unexpected(
        rest::api_error_text(rest::to_api_error_available_games(std::move(answer.error()))));
  }
  auto games = convert_all<GameView>(std::move(*answer), game_from_response);
  if (!games) co_return std::unexpected(rest::api_error_text(std::move(games.error())));
  // game_from_response leaves the cover as the server sent it, so it is resolved here, where the
  // base path is known.
  for (auto& game : *games) game.cover = api::resolve_asset_url(base_path, std::move(game.cover));
  co_return std::move(*games);
}

boost::asio::awaitable<VersionList> api_get_game_versions(app::AppState& state,
                                                          std::optional<std::string> channel) {
  // The caller's channel is handed on unchanged, so no default is filled in when it is absent. The
  // version history below differs: it replaces an absent channel with "live".
  api::Configuration config = co_await rest::api_config(*state.api);
  auto answer = co_await api::operations::available_versions(
      std::move(config), std::string(api::kPlatformOs), std::string(api::kPlatformArch), std::move(channel));
  co_return versions_or_text(std::move(answer), &rest::to_api_error_available_versions);
}

boost::asio::awaitable<VersionList> api_get_version_history(app::AppState& state, int64_t game_id,
                                                            std::optional<std::string> channel) {
  api::Configuration config = co_await rest::api_config(*state.api);
  // The platform's system and architecture limit the history just as they limit the version list;
  // the game id narrows it to one game.
  auto answer = co_await api::operations::version_history(
      std::move(config), game_id, std::string(api::kPlatformOs), std::string(api::kPlatformArch),
      channel.value_or(std::string(kDefaultChannel)));
  co_return versions_or_text(std::move(answer), &rest::to_api_error_version_history);
}

boost::asio::awaitable<std::expected<std::vector<std::string>, std::string>> api_get_available_channels(
    app::AppState& state) {
  api::Configuration config = co_await rest::api_config(*state.api);
  // No channel is given, so the request itself does not narrow the answer to one.
  auto answer = co_await api::operations::available_versions(std::move(config), std::string(api::kPlatformOs),
                                                             std::string(api::kPlatformArch), std::nullopt);
  if (!answer) {
    co_return std::unexpected(
        rest::api_error_text(rest::to_api_error_available_versions(std::move(answer.error()))));
  }
  std::vector<std::optional<std::string>> channels;
  channels.reserve(answer->size());
  // Takes only the channel and skips game_version_from_response, so a version lacking a required
  // field still contributes. Absent channels are dropped by distinct_channels: "beta", none,
  // "beta" gives ["beta"], and an empty answer gives ["live"].
  for (auto& version : *answer) channels.push_back(std::move(version.channel));
  co_return distinct_channels(channels);
}

}  // namespace quorvel::games

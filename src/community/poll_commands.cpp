// Polls of a game, told which version of it is installed.
#include "api/operations/player_polls.hpp"
#include "api/rest/bodies.hpp"
#include "community/commands.hpp"
#include "games/launch.hpp"
#include "community/poll_conversions.hpp"

namespace quorvel::community {

namespace ops = api::operations;
using api::Configuration;
using api::rest::poll_error_text;

// The slug is awaited before run_command because the request lambda is no coroutine and needs the
// value ready. An empty slug is passed on as an empty optional.
Command api_get_polls(app::AppState& state, int64_t game_id) {
  const std::optional<std::string> version_slug = co_await games::installed_version_slug(state, game_id);
  co_return co_await run_command(
      state, ConfigKind::Bearer, poll_error_text,
      [&](Configuration config) { return ops::list_player_polls(std::move(config), game_id, version_slug); },
      [](std::vector<api::records::GamePollResponse> polls) {
        return collect_converted(std::move(polls), game_poll_from_response);
      });
}

// Yields the poll from the server's answer, converted by the same function as the entries of
// api_get_polls.
Command api_answer_poll(app::AppState& state, int64_t game_id, std::string poll_key,
                        std::vector<std::string> options, std::optional<std::string> comment) {
  const std::optional<std::string> version_slug = co_await games::installed_version_slug(state, game_id);
  // Both keys always go out; no comment is sent as null.
  api::rest::AnswerPollRequest request;
  request.options = std::move(options);
  // meaningful_comment decides whether there is a text to send; an empty result takes the null
  // branch.
  if (auto kept = meaningful_comment(std::move(comment))) {
    request.comment = std::move(*kept);
  } else {
    // Has to be set explicitly: a field left untouched would not be the null that the rule above
    // asks for.
    request.comment = api::rest::TriState<std::string>::null();
  }
  co_return co_await run_command(
      state, ConfigKind::Bearer, poll_error_text,
      [&](Configuration config) {
        // The request is moved out here, so this lambda can hand it over just once; poll_key and
        // version_slug are passed without a move and stay intact.
        return ops::answer_player_poll(std::move(config), game_id, poll_key, version_slug,
                                       std::move(request));
      },
      game_poll_from_response);
}

// Looks up the slug first like the other poll commands, but passes no converter, so no updated
// poll view comes from it.
Command api_dismiss_poll(app::AppState& state, int64_t game_id, std::string poll_key) {
  const std::optional<std::string> version_slug = co_await games::installed_version_slug(state, game_id);
  co_return co_await run_command(state, ConfigKind::Bearer, poll_error_text, [&](Configuration config) {
    return ops::dismiss_player_poll(std::move(config), game_id, poll_key, version_slug);
  });
}

}  // namespace quorvel::community

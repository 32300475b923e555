// The player's feedback conversations.
#include "api/operations/my_feedback.hpp"
#include "api/rest/bodies.hpp"
#include "community/commands.hpp"
#include "community/feedback_conversions.hpp"
#include "games/launch.hpp"

namespace quorvel::community {

namespace ops = api::operations;
using api::Configuration;
using api::rest::api_error_text;
using api::rest::feedback_error_text;

Command api_list_my_feedback(app::AppState& state) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, api_error_text,
      [&](Configuration config) { return ops::list_my_feedback(std::move(config)); },
      [](std::vector<api::records::MyFeedbackResponse> list) {
        // One record without a required field fails the whole list, and an empty list converts to
        // an empty list.
        return collect_converted(std::move(list), my_feedback_from_response);
      });
}

// The lambda can capture the id by reference because this coroutine's frame keeps it alive until
// the awaited run_command finishes.
Command api_get_my_feedback(app::AppState& state, int64_t feedback_id) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, feedback_error_text,
      [&](Configuration config) { return ops::get_my_feedback(std::move(config), feedback_id); },
      my_feedback_detail_from_response);
}

// Does not use run_command, because it may send twice and answers only the new id. The
// configuration is taken once and kept const, so both attempts use the same one.
Command api_send_feedback(app::AppState& state, int64_t game_id, std::string text) {
  const std::optional<std::string> version_slug = co_await games::installed_version_slug(state, game_id);
  const Configuration config = co_await take_config(state, ConfigKind::Bearer);
  // Copies the text instead of moving it, so a second request can still be built with the full
  // message.
  auto request_for = [&](bool with_version) {
    api::rest::SendFeedbackRequest request{
        .game_id = game_id, .text = text, .source = api::records::FeedbackSource::Launcher};
    if (with_version && version_slug) request.version_slug = *version_slug;
    return request;
  };
  auto answer = co_await ops::send_feedback(config, request_for(true));
  // A server that does not know the installed version refuses it with 400: send once more
  // without it, at once; the second answer stands, whatever it is.
  const bool retry =
      !answer && version_slug && answer.error().response() && answer.error().response()->status == 400;
  // A failure without a response, or with a status other than 400, is not repeated. Neither is a
  // request that carried no version.
  if (retry) answer = co_await ops::send_feedback(config, request_for(false));
  if (!answer)
    co_return std::unexpected(feedback_error_text(api::rest::to_api_error(std::move(answer.error()))));
  // A success without an id is treated as a failure and gets its text from the same function.
  if (!answer->id) {
    co_return std::unexpected(
        feedback_error_text(api::rest::ErrorObject("Feedback response did not include an id")));
  }
  co_return app::encode_json(*answer->id);
}

Command api_answer_feedback(app::AppState& state, int64_t feedback_id, std::string body) {
  // The request is moved out inside the lambda, which works because run_command invokes it only
  // once.
  api::rest::BodyRequest request{.body = std::move(body)};
  co_return co_await run_command(
      state, ConfigKind::Bearer, feedback_error_text,
      [&](Configuration config) {
        return ops::answer_team(std::move(config), feedback_id, std::move(request));
      },
      feedback_message_from_response);
}

// Without a conversion, run_command compiles only for an operation with a void answer, and success
// then yields the JSON text null.
Command api_mark_feedback_read(app::AppState& state, int64_t feedback_id) {
  co_return co_await run_command(state, ConfigKind::Bearer, feedback_error_text, [&](Configuration config) {
    return ops::mark_my_feedback_read(std::move(config), feedback_id);
  });
}

}  // namespace quorvel::community

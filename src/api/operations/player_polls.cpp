/*
 * Fetches the polls of one game and sends the player's reaction to one of them, an answer or a
 * dismissal. A poll is addressed by game id and poll key together, so both reaction routes have
 * two placeholders. The optional version slug goes into the query in all three calls.
 */
#include "api/operations/player_polls.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::ListPlayerPollsError, std::vector<GamePollResponse>> kListPlayerPolls{
    "GET", "/api/games/{gameId}/polls", rest::Auth::Bearer};
constexpr rest::Operation<rest::AnswerPlayerPollError, GamePollResponse> kAnswerPlayerPoll{
    "POST", "/api/games/{gameId}/polls/{pollKey}/answer", rest::Auth::Bearer};
// Differs from the answer route in its last segment and in having no answer record to read.
constexpr rest::Operation<rest::DismissPlayerPollError, rest::NoAnswer> kDismissPlayerPoll{
    "POST", "/api/games/{gameId}/polls/{pollKey}/dismiss", rest::Auth::Bearer};

}  // namespace

Call<std::vector<GamePollResponse>, rest::ListPlayerPollsError> list_player_polls(
    Configuration config, int64_t game_id, std::optional<std::string> version_slug) {
  return rest::execute(kListPlayerPolls, std::move(config), {rest::encode_path_segment(game_id)},
                       rest::QueryPairs().add("versionSlug", version_slug));
}

Call<GamePollResponse, rest::AnswerPlayerPollError> answer_player_poll(
    Configuration config, int64_t game_id, std::string poll_key, std::optional<std::string> version_slug,
    AnswerPollRequest request) {
  // The path values are listed in the order of the placeholders, game id before poll key. With
  // game 7 and key "beta" the route is meant as /api/games/7/polls/beta/answer; a reversed list
  // would compile just the same.
  return rest::execute(kAnswerPlayerPoll, std::move(config),
                       {rest::encode_path_segment(game_id), rest::encode_path_segment(poll_key)},
                       rest::QueryPairs().add("versionSlug", version_slug),
                       rest::json_body(request, rest::write_answer_poll_request));
}

Call<void, rest::DismissPlayerPollError> dismiss_player_poll(Configuration config, int64_t game_id,
                                                             std::string poll_key,
                                                             std::optional<std::string> version_slug) {
  // The version slug is the last argument given, as a dismissal has no body to send.
  return rest::execute(kDismissPlayerPoll, std::move(config),
                       {rest::encode_path_segment(game_id), rest::encode_path_segment(poll_key)},
                       rest::QueryPairs().add("versionSlug", version_slug));
}

}  // namespace quorvel::api::operations

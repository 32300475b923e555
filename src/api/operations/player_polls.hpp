/*
 * Declares the calls to list, answer and dismiss the polls of a game.
 */
#pragma once
// REST operations of the group "player_polls".
#include "api/operations/call.hpp"
#include "api/records/polls.hpp"

namespace quorvel::api::operations {

Call<std::vector<GamePollResponse>, rest::ListPlayerPollsError> list_player_polls(
    Configuration config, int64_t game_id, std::optional<std::string> version_slug);
// Answers with the same record type that list_player_polls returns in its vector, so a caller can
// put the result in place of the old entry.
Call<GamePollResponse, rest::AnswerPlayerPollError> answer_player_poll(
    Configuration config, int64_t game_id, std::string poll_key, std::optional<std::string> version_slug,
    AnswerPollRequest request);
Call<void, rest::DismissPlayerPollError> dismiss_player_poll(Configuration config, int64_t game_id,
                                                             std::string poll_key,
                                                             std::optional<std::string> version_slug);

}  // namespace quorvel::api::operations

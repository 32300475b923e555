/*
 * Declares the calls for the user's own feedback conversations, from the list down to a single
 * message.
 */
#pragma once
// REST operations of the group "my_feedback".
#include "api/operations/call.hpp"
#include "api/records/feedback.hpp"

namespace quorvel::api::operations {

Call<std::vector<MyFeedbackResponse>, rest::ListMyFeedbackError> list_my_feedback(Configuration config);
// The answer's id is optional, whereas the calls below take a plain int64_t, so check that it is
// present before using it there.
Call<FeedbackCreatedResponse, rest::SendFeedbackError> send_feedback(Configuration config,
                                                                     SendFeedbackRequest request);
Call<MyFeedbackDetailResponse, rest::GetMyFeedbackError> get_my_feedback(Configuration config,
                                                                         int64_t feedback_id);
// Takes the same BodyRequest type as the forum replies.
Call<FeedbackMessageResponse, rest::AnswerTeamError> answer_team(Configuration config, int64_t feedback_id,
                                                                 BodyRequest request);
Call<void, rest::MarkMyFeedbackReadError> mark_my_feedback_read(Configuration config, int64_t feedback_id);

}  // namespace quorvel::api::operations

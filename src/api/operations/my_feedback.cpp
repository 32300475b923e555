/*
 * Sends the signed-in user's feedback requests: listing conversations, opening one, reading it,
 * adding a message and marking it as read. Opening uses the collection route, and the calls on an
 * existing conversation put its id into the path. Request records become JSON bodies through a
 * writer function that matches their type.
 */
#include "api/operations/my_feedback.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::ListMyFeedbackError, std::vector<MyFeedbackResponse>> kListMyFeedback{
    "GET", "/api/users/me/feedback", rest::Auth::Bearer};
// Shares its route with kListMyFeedback; the HTTP method alone tells the two requests apart.
constexpr rest::Operation<rest::SendFeedbackError, FeedbackCreatedResponse> kSendFeedback{
    "POST", "/api/users/me/feedback", rest::Auth::Bearer};
constexpr rest::Operation<rest::GetMyFeedbackError, MyFeedbackDetailResponse> kGetMyFeedback{
    "GET", "/api/users/me/feedback/{feedbackId}", rest::Auth::Bearer};
constexpr rest::Operation<rest::AnswerTeamError, FeedbackMessageResponse> kAnswerTeam{
    "POST", "/api/users/me/feedback/{feedbackId}/messages", rest::Auth::Bearer};
// NoAnswer stands for a request without an answer record, which is why mark_my_feedback_read
// returns Call<void>.
constexpr rest::Operation<rest::MarkMyFeedbackReadError, rest::NoAnswer> kMarkMyFeedbackRead{
    "POST", "/api/users/me/feedback/{feedbackId}/read", rest::Auth::Bearer};

}  // namespace

Call<std::vector<MyFeedbackResponse>, rest::ListMyFeedbackError> list_my_feedback(Configuration config) {
  return rest::execute(kListMyFeedback, std::move(config), {});
}

Call<FeedbackCreatedResponse, rest::SendFeedbackError> send_feedback(Configuration config,
                                                                     SendFeedbackRequest request) {
  // The two empty braces are the path values and the query pairs; both must be written out to
  // reach the body argument.
  return rest::execute(kSendFeedback, std::move(config), {}, {},
                       rest::json_body(request, rest::write_send_feedback_request));
}

Call<MyFeedbackDetailResponse, rest::GetMyFeedbackError> get_my_feedback(Configuration config,
                                                                         int64_t feedback_id) {
  return rest::execute(kGetMyFeedback, std::move(config), {rest::encode_path_segment(feedback_id)});
}

Call<FeedbackMessageResponse, rest::AnswerTeamError> answer_team(Configuration config, int64_t feedback_id,
                                                                 BodyRequest request) {
  // The id goes into the path and the text into the body, so feedback 12 is meant for
  // /api/users/me/feedback/12/messages.
  return rest::execute(kAnswerTeam, std::move(config), {rest::encode_path_segment(feedback_id)}, {},
                       rest::json_body(request, rest::write_body_request));
}

Call<void, rest::MarkMyFeedbackReadError> mark_my_feedback_read(Configuration config, int64_t feedback_id) {
  // Sends no body, since the id in the path already says which conversation is meant.
  return rest::execute(kMarkMyFeedbackRead, std::move(config), {rest::encode_path_segment(feedback_id)});
}

}  // namespace quorvel::api::operations

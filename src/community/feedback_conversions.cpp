/*
 * Turns the server's feedback records into the views the UI receives. Each conversion first runs
 * its table of required fields, then moves the values out, giving the remaining fields a default
 * or leaving them empty. The detail conversion is built from the other two and passes on their
 * first error unchanged.
 */
#include "community/feedback_conversions.hpp"

#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// The trailing space matters, since the phrase is appended directly: "Feedback response is missing
// a game id".
constexpr std::string_view kFeedbackMissing = "Feedback response is missing ";

// Row order decides the message: a record lacking both its id and its status reports only the id.
constexpr RequiredField<MyFeedbackResponse> kFeedbackRequired[] = {
    required<&MyFeedbackResponse::id>("an id"),
    required<&MyFeedbackResponse::game_id>("a game id"),
    required<&MyFeedbackResponse::game_name>("a game name"),
    required<&MyFeedbackResponse::status>("a status"),
    required<&MyFeedbackResponse::created_at>("a creation time"),
    required<&MyFeedbackResponse::last_message_at>("the time of the last message"),
};
// These phrases are whole sentences because they are joined to an empty prefix.
constexpr RequiredField<FeedbackMessageResponse> kMessageRequired[] = {
    required<&FeedbackMessageResponse::id>("Feedback message is missing an id"),
    required<&FeedbackMessageResponse::body>("Feedback message is missing a body"),
    required<&FeedbackMessageResponse::created_at>("Feedback message is missing a creation time"),
};
// Messages are not listed because their absence is allowed and means an empty conversation.
constexpr RequiredField<MyFeedbackDetailResponse> kDetailRequired[] = {
    required<&MyFeedbackDetailResponse::feedback>("the feedback"),
};

}  // namespace

// The check must come first, as the plain dereferences below rely on it. A field dereferenced here
// needs a row in the table. A missing source counts as Game, and missing counters as zero.
Converted<MyFeedbackView> my_feedback_from_response(MyFeedbackResponse r) {
  if (auto missing = first_missing(r, kFeedbackMissing, kFeedbackRequired)) return std::unexpected(*missing);
  return MyFeedbackView{.id = *r.id,
                        .game_id = *r.game_id,
                        .game_name = std::move(*r.game_name),
                        .version_name = taken(r.version_name),
                        .source = taken_or(r.source, FeedbackSource::Game),
                        .status = *r.status,
                        .created_at = datetime_to_rfc3339(*r.created_at),
                        .last_message_at = datetime_to_rfc3339(*r.last_message_at),
                        .comment = taken(r.comment),
                        .has_bundle = taken_or(r.has_bundle, false),
                        .message_count = taken_or(r.message_count, int64_t{0}),
                        .unread_replies = taken_or(r.unread_replies, int64_t{0})};
}

// A message without the team flag counts as not from the team, and a missing author name stays
// empty.
Converted<FeedbackMessageView> feedback_message_from_response(FeedbackMessageResponse r) {
  if (auto missing = first_missing(r, "", kMessageRequired)) return std::unexpected(*missing);
  return FeedbackMessageView{.id = *r.id,
                             .team = taken_or(r.team, false),
                             .author_name = taken(r.author_name),
                             .body = std::move(*r.body),
                             .created_at = datetime_to_rfc3339(*r.created_at)};
}

// The feedback is converted before the messages, so its error wins when both are faulty. If the
// second of three messages lacks a body, the whole detail fails with "Feedback message is missing
// a body".
Converted<MyFeedbackDetailView> my_feedback_detail_from_response(MyFeedbackDetailResponse r) {
  if (auto missing = first_missing(r, kFeedbackMissing, kDetailRequired)) return std::unexpected(*missing);
  auto feedback = my_feedback_from_response(std::move(*r.feedback));
  if (!feedback) return std::unexpected(std::move(feedback.error()));
  auto messages = collect_converted(taken_list(r.messages), feedback_message_from_response);
  if (!messages) return std::unexpected(std::move(messages.error()));
  return MyFeedbackDetailView{.feedback = std::move(*feedback), .messages = std::move(*messages)};
}

}  // namespace quorvel::community

#pragma once
// Server feedback records into the UI records of the player's feedback conversations.
#include "api/records/feedback.hpp"
#include "community/conversion.hpp"
#include "community/feedback_views.hpp"

namespace quorvel::community {

Converted<MyFeedbackView> my_feedback_from_response(api::records::MyFeedbackResponse response);
Converted<FeedbackMessageView> feedback_message_from_response(api::records::FeedbackMessageResponse response);
// The feedback first; its messages are not looked at once it failed.
Converted<MyFeedbackDetailView> my_feedback_detail_from_response(
    api::records::MyFeedbackDetailResponse response);

}  // namespace quorvel::community

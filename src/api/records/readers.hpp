/*
 * Gives each top-level answer a named function that takes the body text and returns either the
 * typed value or a json::ReadError. The functions are generated from one macro list of names and
 * types, and all forward to json::read_json, which works from the field tables in the included
 * headers. Records that only occur inside others, such as NotificationResponse, have no function
 * of their own and are read through their parent.
 */
#pragma once
// The entry reader of each answer: one whole body text, only whitespace around the value.
#include <expected>
#include <string_view>
#include <vector>

#include "api/records/feedback.hpp"
#include "api/records/forum.hpp"
#include "api/records/games.hpp"
#include "api/records/news.hpp"
#include "api/records/notifications.hpp"
#include "api/records/polls.hpp"
#include "api/records/roadmap.hpp"

namespace quorvel::api::records {

// The single list of readers; X is a macro that the user of the list supplies. To add a reader,
// add a line with a function name and a type, and keep the backslash on every line but the last. A
// type with a comma outside parentheses, such as a map of two types, would be split into two macro
// arguments, so give it an alias first.
#define QUORVEL_ENTRY_READERS(X)                                       \
  X(read_game_response_list, std::vector<GameResponse>)                \
  X(read_game_version_response_list, std::vector<GameVersionResponse>) \
  X(read_manifest_entry_list, std::vector<ManifestEntry>)              \
  X(read_game_poll_response_list, std::vector<GamePollResponse>)       \
  X(read_my_feedback_response_list, std::vector<MyFeedbackResponse>)   \
  X(read_launch_authorization_response, LaunchAuthorizationResponse)   \
  X(read_current_user_response, CurrentUserResponse)                   \
  X(read_user_playtime_response, UserPlaytimeResponse)                 \
  X(read_start_play_session_response, StartPlaySessionResponse)        \
  X(read_heartbeat_response, HeartbeatResponse)                        \
  X(read_stop_play_session_response, StopPlaySessionResponse)          \
  X(read_news_page_response, NewsPageResponse)                         \
  X(read_news_post_response, NewsPostResponse)                         \
  X(read_roadmap_response, RoadmapResponse)                            \
  X(read_forum_overview_response, ForumOverviewResponse)               \
  X(read_forum_thread_page_response, ForumThreadPageResponse)          \
  X(read_forum_me_response, ForumMeResponse)                           \
  X(read_forum_thread_response, ForumThreadResponse)                   \
  X(read_forum_thread_detail_response, ForumThreadDetailResponse)      \
  X(read_forum_reply_response, ForumReplyResponse)                     \
  X(read_vote_response, VoteResponse)                                  \
  X(read_game_poll_response, GamePollResponse)                         \
  X(read_feedback_created_response, FeedbackCreatedResponse)           \
  X(read_feedback_message_response, FeedbackMessageResponse)           \
  X(read_my_feedback_detail_response, MyFeedbackDetailResponse)        \
  X(read_notification_page_response, NotificationPageResponse)         \
  X(read_unread_notifications_response, UnreadNotificationsResponse)

// For the first entry this yields read_game_response_list, returning std::expected of
// std::vector<GameResponse>. The inline keyword lets several source files include this header
// without duplicate definitions at link time.
#define QUORVEL_DECLARE_ENTRY_READER(name, T) \
  inline std::expected<T, json::ReadError> name(std::string_view text) { return json::read_json<T>(text); }
// Only the helper macro is undefined afterwards; the list stays defined, so other code can expand
// it with its own X.
QUORVEL_ENTRY_READERS(QUORVEL_DECLARE_ENTRY_READER)
#undef QUORVEL_DECLARE_ENTRY_READER

}  // namespace quorvel::api::records

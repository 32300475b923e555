/*
 * Holds the records of the feedback calls and the tables that map their members to JSON keys. The
 * list call yields MyFeedbackResponse, and the detail record wraps that same type together with
 * the messages. A member added to a struct also needs an entry in its table below.
 */
#pragma once
// Feedback records: the player's conversations with a game's team.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// The optional counters keep an absent value apart from 0, so check them before doing arithmetic.
struct MyFeedbackResponse {
  std::optional<int64_t> id;
  std::optional<int64_t> game_id;
  std::optional<std::string> game_name;
  Nullable<std::string> version_name;
  Nullable<std::string> operating_system;
  std::optional<FeedbackSource> source;
  std::optional<FeedbackStatus> status;
  std::optional<DateTime> created_at;
  std::optional<DateTime> last_message_at;
  Nullable<std::string> comment;
  std::optional<bool> has_bundle;
  std::optional<int64_t> message_count;
  std::optional<int64_t> unread_replies;
};

// Also the answer to answer_team, so a newly sent message has the same type as those in the detail
// record.
struct FeedbackMessageResponse {
  std::optional<int64_t> id;
  std::optional<bool> team;
  Nullable<std::string> author_name;
  std::optional<std::string> body;
  std::optional<DateTime> created_at;
};

// Reuses the list's record for the head of the conversation, so a change to MyFeedbackResponse
// affects both calls.
struct MyFeedbackDetailResponse {
  Box<MyFeedbackResponse> feedback;
  List<FeedbackMessageResponse> messages;
};

struct FeedbackCreatedResponse {
  std::optional<int64_t> id;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// The first argument of each field is the JSON key in camel case and the second the struct member:
// "lastMessageAt" belongs to last_message_at. Renaming a member must leave the key as it is.
QUORVEL_RECORD(MyFeedbackResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("gameId", game_id),
               QUORVEL_FIELD("gameName", game_name), QUORVEL_FIELD("versionName", version_name),
               QUORVEL_FIELD("operatingSystem", operating_system), QUORVEL_FIELD("source", source),
               QUORVEL_FIELD("status", status), QUORVEL_FIELD("createdAt", created_at),
               QUORVEL_FIELD("lastMessageAt", last_message_at), QUORVEL_FIELD("comment", comment),
               QUORVEL_FIELD("hasBundle", has_bundle), QUORVEL_FIELD("messageCount", message_count),
               QUORVEL_FIELD("unreadReplies", unread_replies))
QUORVEL_RECORD(FeedbackMessageResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("team", team),
               QUORVEL_FIELD("authorName", author_name), QUORVEL_FIELD("body", body),
               QUORVEL_FIELD("createdAt", created_at))
QUORVEL_RECORD(MyFeedbackDetailResponse, QUORVEL_FIELD("feedback", feedback),
               QUORVEL_FIELD("messages", messages))
QUORVEL_RECORD(FeedbackCreatedResponse, QUORVEL_FIELD("id", id))

}  // namespace quorvel::api

/*
 * Plain value records for the player's feedback and its messages, each with a static json_fields
 * that pairs JSON keys with pointers to members. MyFeedbackDetailView nests the other two, so
 * their tables also describe the parts of a detail. A member reaches that tuple only through its
 * own row: a new member needs both a declaration and a row, and renaming a member leaves its key
 * as it was.
 */
#pragma once
// UI records of the player's feedback conversations. The server's operatingSystem is not
// carried over. Date-times are held as the RFC 3339 text the conversion wrote.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/records/enums.hpp"
#include "app/view_json.hpp"

namespace quorvel::community {

using app::json_field;

using api::records::FeedbackSource;
using api::records::FeedbackStatus;

// Only version_name and comment can be absent. The other members start from the values below, so
// an unset text is empty rather than missing.
struct MyFeedbackView {
  int64_t id = 0;
  int64_t game_id = 0;
  std::string game_name;
  std::optional<std::string> version_name;
  FeedbackSource source = FeedbackSource::Game;
  FeedbackStatus status = FeedbackStatus::New;
  std::string created_at;
  std::string last_message_at;
  std::optional<std::string> comment;
  bool has_bundle = false;
  int64_t message_count = 0;
  int64_t unread_replies = 0;

  static constexpr auto json_fields() {
    using V = MyFeedbackView;
    return std::tuple{json_field("id", &V::id),
                      json_field("gameId", &V::game_id),
                      json_field("gameName", &V::game_name),
                      json_field("versionName", &V::version_name),
                      json_field("source", &V::source),
                      json_field("status", &V::status),
                      json_field("createdAt", &V::created_at),
                      json_field("lastMessageAt", &V::last_message_at),
                      json_field("comment", &V::comment),
                      json_field("hasBundle", &V::has_bundle),
                      json_field("messageCount", &V::message_count),
                      json_field("unreadReplies", &V::unread_replies)};
  }
};

// author_name may be absent whoever wrote the message, so team is a flag of its own and is not
// derived from the name.
struct FeedbackMessageView {
  int64_t id = 0;
  bool team = false;
  std::optional<std::string> author_name;
  std::string body;
  std::string created_at;

  static constexpr auto json_fields() {
    using V = FeedbackMessageView;
    return std::tuple{json_field("id", &V::id), json_field("team", &V::team),
                      json_field("authorName", &V::author_name), json_field("body", &V::body),
                      json_field("createdAt", &V::created_at)};
  }
};

struct MyFeedbackDetailView {
  MyFeedbackView feedback;
  std::vector<FeedbackMessageView> messages;

  static constexpr auto json_fields() {
    using V = MyFeedbackDetailView;
    return std::tuple{json_field("feedback", &V::feedback), json_field("messages", &V::messages)};
  }
};

}  // namespace quorvel::community

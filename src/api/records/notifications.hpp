/*
 * Holds the data for a notification list and for an unread counter. A page brings its own unread
 * count along with the entries, and a smaller record carries that count alone, so a counter can be
 * refreshed without reading a page.
 */
#pragma once
// Notification records: a page of notifications and the unread total.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// One flat struct serves all kinds; kind tells them apart, and the details that may not apply are
// Nullable.
struct NotificationResponse {
  std::optional<int64_t> id;
  std::optional<NotificationKind> kind;
  std::optional<int64_t> game_id;
  std::optional<std::string> game_slug;
  std::optional<std::string> game_name;
  std::optional<std::string> text;
  // The id is a number and the key is a string, kept as separate members. Either may be missing,
  // so check the one you need and do not derive it from the other.
  Nullable<int64_t> subject_id;
  Nullable<std::string> subject_key;
  Nullable<std::string> subject_title;
  Nullable<std::string> actor_name;
  Nullable<std::string> detail;
  std::optional<int32_t> count;
  // Nullable, so a notification may have nowhere to lead.
  Nullable<std::string> path;
  std::optional<bool> read;
  std::optional<DateTime> created_at;
  std::optional<DateTime> updated_at;
};

// Unread and total are separate counts; neither is the length of entries, which covers one page
// only.
struct NotificationPageResponse {
  List<NotificationResponse> entries;
  std::optional<int64_t> unread;
  std::optional<int32_t> page;
  std::optional<int32_t> size;
  std::optional<int64_t> total;
};

// Same name and type as the unread member of a page, so both can feed one counter.
struct UnreadNotificationsResponse {
  std::optional<int64_t> unread;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// All sixteen members of a notification are listed in declaration order; insert a new one at the
// same place in both.
QUORVEL_RECORD(NotificationResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("kind", kind),
               QUORVEL_FIELD("gameId", game_id), QUORVEL_FIELD("gameSlug", game_slug),
               QUORVEL_FIELD("gameName", game_name), QUORVEL_FIELD("text", text),
               QUORVEL_FIELD("subjectId", subject_id), QUORVEL_FIELD("subjectKey", subject_key),
               QUORVEL_FIELD("subjectTitle", subject_title), QUORVEL_FIELD("actorName", actor_name),
               QUORVEL_FIELD("detail", detail), QUORVEL_FIELD("count", count), QUORVEL_FIELD("path", path),
               QUORVEL_FIELD("read", read), QUORVEL_FIELD("createdAt", created_at),
               QUORVEL_FIELD("updatedAt", updated_at))
QUORVEL_RECORD(NotificationPageResponse, QUORVEL_FIELD("entries", entries), QUORVEL_FIELD("unread", unread),
               QUORVEL_FIELD("page", page), QUORVEL_FIELD("size", size), QUORVEL_FIELD("total", total))
QUORVEL_RECORD(UnreadNotificationsResponse, QUORVEL_FIELD("unread", unread))

}  // namespace quorvel::api

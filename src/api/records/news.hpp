/*
 * Models news in two shapes: a light entry for paged lists and a full post with its body. The
 * shapes overlap but differ in which fields may be null and in how they hold dates, so they are
 * separate structs with separate tables. The slug is the member they share that can lead from an
 * entry to its post.
 */
#pragma once
// News records: a page of entries and one whole post.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// One struct covers every entry type, so slug, title and summary are Nullable here although the
// full post has them as plain optionals. Test the slug before using it to fetch a post.
struct NewsEntryResponse {
  std::optional<NewsEntryType> type;
  Nullable<std::string> slug;
  Nullable<std::string> title;
  Nullable<std::string> summary;
  Nullable<std::string> version_name;
  List<std::string> platforms;
  Nullable<std::string> release_notes;
  std::optional<DateTime> date;
};

// The total is 64-bit, so compare it with page times size in 64-bit arithmetic.
struct NewsPageResponse {
  List<NewsEntryResponse> entries;
  std::optional<int32_t> page;
  std::optional<int32_t> size;
  std::optional<int64_t> total;
};

// Has no type, and holds separate publication and update times where an entry has one date.
struct NewsPostResponse {
  std::optional<std::string> slug;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> body;
  Nullable<std::string> version_name;
  List<std::string> platforms;
  Nullable<std::string> release_notes;
  std::optional<DateTime> published_at;
  std::optional<DateTime> updated_at;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// Platforms is a List in both records, so the same key accepts an array of strings in either.
QUORVEL_RECORD(NewsEntryResponse, QUORVEL_FIELD("type", type), QUORVEL_FIELD("slug", slug),
               QUORVEL_FIELD("title", title), QUORVEL_FIELD("summary", summary),
               QUORVEL_FIELD("versionName", version_name), QUORVEL_FIELD("platforms", platforms),
               QUORVEL_FIELD("releaseNotes", release_notes), QUORVEL_FIELD("date", date))
QUORVEL_RECORD(NewsPageResponse, QUORVEL_FIELD("entries", entries), QUORVEL_FIELD("page", page),
               QUORVEL_FIELD("size", size), QUORVEL_FIELD("total", total))
QUORVEL_RECORD(NewsPostResponse, QUORVEL_FIELD("slug", slug), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("summary", summary), QUORVEL_FIELD("body", body),
               QUORVEL_FIELD("versionName", version_name), QUORVEL_FIELD("platforms", platforms),
               QUORVEL_FIELD("releaseNotes", release_notes), QUORVEL_FIELD("publishedAt", published_at),
               QUORVEL_FIELD("updatedAt", updated_at))

}  // namespace quorvel::api

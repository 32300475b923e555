/*
 * Turns the JSON of forum answers into typed values, by pairing plain data structs with field
 * tables that tie a JSON key to a member. The structs sit in quorvel::api::records, while the
 * tables at the end specialise json::RecordTraits from the enclosing namespace, which the language
 * requires. Small records nest in larger ones: an author appears in summaries, details and
 * replies, and a thread answer joins one detail, its replies and the viewer. A new field needs
 * both a member and a table entry, since the table is what names it to the JSON code.
 */
#pragma once
// Forum records: overview, categories, threads, replies, the player's standing, votes.
#include "api/records/record_table.hpp"
#include "api/records/roadmap.hpp"

namespace quorvel::api::records {

// Shared by thread summaries, thread details and replies, so a change here alters all three. The
// name is Nullable while team is a plain optional, so code that shows an author needs a path for
// having no name.
struct ForumAuthorResponse {
  Nullable<std::string> name;
  std::optional<bool> team;
};

// Sits beside the thread in ForumThreadResponse and not inside the detail, so a detail read on its
// own says nothing about these permissions. Take care with the optional flags: an optional that
// holds false still tests true in an if, so check presence first and then the value.
struct ForumViewerResponse {
  std::optional<bool> can_reply;
  Nullable<std::string> cannot_reply_reason;
  std::optional<bool> can_vote;
  std::optional<bool> voted;
};

// A three-field subset of ForumCategoryResponse, used where a thread detail points back to its
// category. It has no description, count or activity time.
struct ForumCategoryRef {
  std::optional<std::string> slug;
  std::optional<std::string> name;
  std::optional<CategoryKind> kind;
};

// Serves both as an entry of the overview's category list and as the single category above a page
// of threads.
struct ForumCategoryResponse {
  std::optional<std::string> slug;
  std::optional<std::string> name;
  std::optional<std::string> description;
  std::optional<CategoryKind> kind;
  // 64-bit, unlike the 32-bit reply and vote counts of a single thread.
  std::optional<int64_t> thread_count;
  // Nullable here, whereas the thread records hold their last activity as a plain optional.
  Nullable<DateTime> last_activity_at;
};

// The list form of a thread, used by thread pages and by the overview's latest list. It names its
// category by slug alone and has no body, so showing the text takes a ForumThreadDetailResponse.
struct ForumThreadSummaryResponse {
  std::optional<int64_t> id;
  std::optional<std::string> slug;
  std::optional<std::string> category_slug;
  std::optional<std::string> title;
  Box<ForumAuthorResponse> author;
  std::optional<PostState> state;
  std::optional<DateTime> created_at;
  std::optional<DateTime> last_activity_at;
  std::optional<int32_t> reply_count;
  std::optional<int32_t> vote_count;
  Nullable<IdeaStatus> idea_status;
  std::optional<bool> pinned;
  std::optional<bool> locked;
};

// Carries no thread id, so when a reply is read on its own the caller must remember which thread
// it belongs to.
struct ForumReplyResponse {
  std::optional<int64_t> id;
  Box<ForumAuthorResponse> author;
  // Nullable while state is not, so look at both before showing the text.
  Nullable<std::string> body;
  std::optional<PostState> state;
  std::optional<DateTime> created_at;
  Nullable<DateTime> edited_at;
  std::optional<bool> mine;
  Nullable<std::string> moderation_reason;
};

// Used in two ways: nested as the thread of ForumThreadResponse, and read as a whole answer of its
// own.
struct ForumThreadDetailResponse {
  std::optional<int64_t> id;
  std::optional<std::string> slug;
  Box<ForumCategoryRef> category;
  // Nullable here but a plain optional in the summary, so code shared by the two must cope with
  // both types.
  Nullable<std::string> title;
  Nullable<std::string> body;
  Box<ForumAuthorResponse> author;
  std::optional<PostState> state;
  std::optional<DateTime> created_at;
  Nullable<DateTime> edited_at;
  std::optional<DateTime> last_activity_at;
  std::optional<int32_t> reply_count;
  std::optional<int32_t> vote_count;
  Nullable<IdeaStatus> idea_status;
  // The short item reference from roadmap.hpp, which is why that header is included above.
  Box<LinkedRoadmapItem> roadmap_item;
  std::optional<bool> pinned;
  std::optional<bool> locked;
  std::optional<bool> mine;
  Nullable<std::string> moderation_reason;
};

// The page fields stand next to the replies, outside the nested thread. Page and size are 32-bit
// but total is 64-bit, so widen before multiplying: 50,000 times 50,000 is 2,500,000,000, more
// than the 2,147,483,647 an int32_t can hold.
struct ForumThreadResponse {
  Box<ForumThreadDetailResponse> thread;
  List<ForumReplyResponse> replies;
  std::optional<int32_t> page;
  std::optional<int32_t> size;
  std::optional<int64_t> total;
  Box<ForumViewerResponse> viewer;
};

struct ForumThreadPageResponse {
  Box<ForumCategoryResponse> category;
  List<ForumThreadSummaryResponse> threads;
  // Plain text and not an enum, so compare it as a string.
  std::optional<std::string> sort;
  std::optional<int32_t> page;
  std::optional<int32_t> size;
  std::optional<int64_t> total;
};

// The two lists are independent and have no page fields. Either can be absent, which differs from
// being present with no entries.
struct ForumOverviewResponse {
  List<ForumCategoryResponse> categories;
  List<ForumThreadSummaryResponse> latest;
};

// The reason and the end of a block are Nullable and separate from can_write, so do not assume
// that one is filled because another is.
struct ForumMeResponse {
  std::optional<std::string> username;
  std::optional<bool> team;
  std::optional<bool> can_write;
  Nullable<std::string> reason;
  Nullable<DateTime> blocked_until;
  std::optional<bool> has_posted;
};

// Its two members have the same names and types as vote_count in the thread records and voted in
// ForumViewerResponse, so a vote answer can be copied into both.
struct VoteResponse {
  std::optional<int32_t> vote_count;
  std::optional<bool> voted;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// The order of entries is part of the format, because the array form goes by position: the third
// slot of ForumViewerResponse is canVote. Swapping two entries of the same type still compiles but
// exchanges their values in that form. A specialisation must also be declared before any code that
// would instantiate the traits for its record.
QUORVEL_RECORD(ForumAuthorResponse, QUORVEL_FIELD("name", name), QUORVEL_FIELD("team", team))
QUORVEL_RECORD(ForumViewerResponse, QUORVEL_FIELD("canReply", can_reply),
               QUORVEL_FIELD("cannotReplyReason", cannot_reply_reason), QUORVEL_FIELD("canVote", can_vote),
               QUORVEL_FIELD("voted", voted))
QUORVEL_RECORD(ForumCategoryRef, QUORVEL_FIELD("slug", slug), QUORVEL_FIELD("name", name),
               QUORVEL_FIELD("kind", kind))
QUORVEL_RECORD(ForumCategoryResponse, QUORVEL_FIELD("slug", slug), QUORVEL_FIELD("name", name),
               QUORVEL_FIELD("description", description), QUORVEL_FIELD("kind", kind),
               QUORVEL_FIELD("threadCount", thread_count), QUORVEL_FIELD("lastActivityAt", last_activity_at))
QUORVEL_RECORD(ForumThreadSummaryResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("slug", slug),
               QUORVEL_FIELD("categorySlug", category_slug), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("author", author), QUORVEL_FIELD("state", state),
               QUORVEL_FIELD("createdAt", created_at), QUORVEL_FIELD("lastActivityAt", last_activity_at),
               QUORVEL_FIELD("replyCount", reply_count), QUORVEL_FIELD("voteCount", vote_count),
               QUORVEL_FIELD("ideaStatus", idea_status), QUORVEL_FIELD("pinned", pinned),
               QUORVEL_FIELD("locked", locked))
QUORVEL_RECORD(ForumReplyResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("author", author),
               QUORVEL_FIELD("body", body), QUORVEL_FIELD("state", state),
               QUORVEL_FIELD("createdAt", created_at), QUORVEL_FIELD("editedAt", edited_at),
               QUORVEL_FIELD("mine", mine), QUORVEL_FIELD("moderationReason", moderation_reason))
QUORVEL_RECORD(ForumThreadDetailResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("slug", slug),
               QUORVEL_FIELD("category", category), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("body", body), QUORVEL_FIELD("author", author), QUORVEL_FIELD("state", state),
               QUORVEL_FIELD("createdAt", created_at), QUORVEL_FIELD("editedAt", edited_at),
               QUORVEL_FIELD("lastActivityAt", last_activity_at), QUORVEL_FIELD("replyCount", reply_count),
               QUORVEL_FIELD("voteCount", vote_count), QUORVEL_FIELD("ideaStatus", idea_status),
               QUORVEL_FIELD("roadmapItem", roadmap_item), QUORVEL_FIELD("pinned", pinned),
               QUORVEL_FIELD("locked", locked), QUORVEL_FIELD("mine", mine),
               QUORVEL_FIELD("moderationReason", moderation_reason))
QUORVEL_RECORD(ForumThreadResponse, QUORVEL_FIELD("thread", thread), QUORVEL_FIELD("replies", replies),
               QUORVEL_FIELD("page", page), QUORVEL_FIELD("size", size), QUORVEL_FIELD("total", total),
               QUORVEL_FIELD("viewer", viewer))
QUORVEL_RECORD(ForumThreadPageResponse, QUORVEL_FIELD("category", category),
               QUORVEL_FIELD("threads", threads), QUORVEL_FIELD("sort", sort), QUORVEL_FIELD("page", page),
               QUORVEL_FIELD("size", size), QUORVEL_FIELD("total", total))
QUORVEL_RECORD(ForumOverviewResponse, QUORVEL_FIELD("categories", categories),
               QUORVEL_FIELD("latest", latest))
QUORVEL_RECORD(ForumMeResponse, QUORVEL_FIELD("username", username), QUORVEL_FIELD("team", team),
               QUORVEL_FIELD("canWrite", can_write), QUORVEL_FIELD("reason", reason),
               QUORVEL_FIELD("blockedUntil", blocked_until), QUORVEL_FIELD("hasPosted", has_posted))
QUORVEL_RECORD(VoteResponse, QUORVEL_FIELD("voteCount", vote_count), QUORVEL_FIELD("voted", voted))

}  // namespace quorvel::api

/*
 * Value records that the forum conversions fill and json_fields describes for writing as JSON.
 * Smaller records nest in larger ones: authors in threads and replies, summaries in the overview
 * and the category page, a detail with its replies and viewer in the thread answer. The
 * conversions build them with designated initializers, so they must stay aggregates and their
 * members must keep the order in which they are named there. A member is listed for JSON only by
 * its own row in json_fields. Plain members are those the conversion requires or gives a default;
 * optional ones can stay empty.
 */
#pragma once
// UI records of the forum. Date-times are held as the RFC 3339 text the conversion wrote;
// an empty optional is written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/records/enums.hpp"
#include "app/view_json.hpp"

namespace quorvel::community {

using app::json_field;

using api::records::CategoryKind;
using api::records::IdeaStatus;
using api::records::PostState;
using api::records::RoadmapStatus;

// team is known even when the name is absent, so a reader must not take a missing name as a sign
// of either.
struct ForumAuthorView {
  std::optional<std::string> name;
  bool team = false;

  // Static, so the fields can be listed without a record at hand. Keys are written out because
  // they differ from the members: camelCase here, underscores there.
  static constexpr auto json_fields() {
    using V = ForumAuthorView;
    return std::tuple{json_field("name", &V::name), json_field("team", &V::team)};
  }
};

// The full category, used in the overview and on a category page. A thread detail carries the
// smaller ForumCategoryRefView.
struct ForumCategoryView {
  std::string slug;
  std::string name;
  std::string description;
  CategoryKind kind = CategoryKind::Ideas;
  int64_t thread_count = 0;
  // Optional where the threads have a plain string, because the conversion accepts a category
  // without any activity time.
  std::optional<std::string> last_activity_at;

  static constexpr auto json_fields() {
    using V = ForumCategoryView;
    return std::tuple{json_field("slug", &V::slug),
                      json_field("name", &V::name),
                      json_field("description", &V::description),
                      json_field("kind", &V::kind),
                      json_field("threadCount", &V::thread_count),
                      json_field("lastActivityAt", &V::last_activity_at)};
  }
};

// title is a plain string here but optional in ForumThreadDetailView, since only the summary
// conversion refuses a thread without one.
struct ForumThreadSummaryView {
  int64_t id = 0;
  std::string slug;
  // Only the category's slug; its name has to come from the category record beside the summaries.
  std::string category_slug;
  std::string title;
  ForumAuthorView author;
  PostState state = PostState::Visible;
  std::string created_at;
  std::string last_activity_at;
  int32_t reply_count = 0;
  int32_t vote_count = 0;
  // Empty when the server gave no status; the conversion puts no default in its place.
  std::optional<IdeaStatus> idea_status;
  bool pinned = false;
  bool locked = false;

  static constexpr auto json_fields() {
    using V = ForumThreadSummaryView;
    return std::tuple{json_field("id", &V::id),
                      json_field("slug", &V::slug),
                      json_field("categorySlug", &V::category_slug),
                      json_field("title", &V::title),
                      json_field("author", &V::author),
                      json_field("state", &V::state),
                      json_field("createdAt", &V::created_at),
                      json_field("lastActivityAt", &V::last_activity_at),
                      json_field("replyCount", &V::reply_count),
                      json_field("voteCount", &V::vote_count),
                      json_field("ideaStatus", &V::idea_status),
                      json_field("pinned", &V::pinned),
                      json_field("locked", &V::locked)};
  }
};

// Shares ForumThreadSummaryView with ForumThreadPageView, so a changed row there shows in both.
struct ForumOverviewView {
  std::vector<ForumCategoryView> categories;
  std::vector<ForumThreadSummaryView> latest;

  static constexpr auto json_fields() {
    using V = ForumOverviewView;
    return std::tuple{json_field("categories", &V::categories), json_field("latest", &V::latest)};
  }
};

// sort, page and size hold the server's values or, where it left one out, the ones asked for.
// total comes from the server and is not computed from threads.
struct ForumThreadPageView {
  ForumCategoryView category;
  std::vector<ForumThreadSummaryView> threads;
  std::string sort;
  int32_t page = 0;
  int32_t size = 0;
  int64_t total = 0;

  static constexpr auto json_fields() {
    using V = ForumThreadPageView;
    return std::tuple{json_field("category", &V::category), json_field("threads", &V::threads),
                      json_field("sort", &V::sort),         json_field("page", &V::page),
                      json_field("size", &V::size),         json_field("total", &V::total)};
  }
};

// Has no description, count or activity time, so it cannot stand in for a ForumCategoryView.
struct ForumCategoryRefView {
  std::string slug;
  std::string name;
  CategoryKind kind = CategoryKind::Ideas;

  static constexpr auto json_fields() {
    using V = ForumCategoryRefView;
    return std::tuple{json_field("slug", &V::slug), json_field("name", &V::name),
                      json_field("kind", &V::kind)};
  }
};

// key and title are plain strings because the conversion refuses an item that lacks either; only
// status has a fallback.
struct LinkedRoadmapItemView {
  std::string key;
  std::string title;
  RoadmapStatus status = RoadmapStatus::Planned;

  static constexpr auto json_fields() {
    using V = LinkedRoadmapItemView;
    return std::tuple{json_field("key", &V::key), json_field("title", &V::title),
                      json_field("status", &V::status)};
  }
};

// reply_count is a number the server sends with the thread. It is not derived from the replies in
// ForumThreadRepliesView and need not match their number.
struct ForumThreadDetailView {
  int64_t id = 0;
  std::string slug;
  ForumCategoryRefView category;
  std::optional<std::string> title;
  std::optional<std::string> body;
  ForumAuthorView author;
  PostState state = PostState::Visible;
  std::string created_at;
  // Empty when the server sent no edit time; created_at and last_activity_at are required and so
  // are never absent after conversion.
  std::optional<std::string> edited_at;
  std::string last_activity_at;
  int32_t reply_count = 0;
  int32_t vote_count = 0;
  std::optional<IdeaStatus> idea_status;
  // Empty for a thread without a linked item. A present item has a key and a title.
  std::optional<LinkedRoadmapItemView> roadmap_item;
  bool pinned = false;
  bool locked = false;
  bool mine = false;
  std::optional<std::string> moderation_reason;

  static constexpr auto json_fields() {
    using V = ForumThreadDetailView;
    return std::tuple{json_field("id", &V::id),
                      json_field("slug", &V::slug),
                      json_field("category", &V::category),
                      json_field("title", &V::title),
                      json_field("body", &V::body),
                      json_field("author", &V::author),
                      json_field("state", &V::state),
                      json_field("createdAt", &V::created_at),
                      json_field("editedAt", &V::edited_at),
                      json_field("lastActivityAt", &V::last_activity_at),
                      json_field("replyCount", &V::reply_count),
                      json_field("voteCount", &V::vote_count),
                      json_field("ideaStatus", &V::idea_status),
                      json_field("roadmapItem", &V::roadmap_item),
                      json_field("pinned", &V::pinned),
                      json_field("locked", &V::locked),
                      json_field("mine", &V::mine),
                      json_field("moderationReason", &V::moderation_reason)};
  }
};

// body can be absent while state and moderation_reason are still filled, so a reader must test it
// before showing the text.
struct ForumReplyView {
  int64_t id = 0;
  ForumAuthorView author;
  std::optional<std::string> body;
  PostState state = PostState::Visible;
  std::string created_at;
  std::optional<std::string> edited_at;
  bool mine = false;
  std::optional<std::string> moderation_reason;

  static constexpr auto json_fields() {
    using V = ForumReplyView;
    return std::tuple{json_field("id", &V::id),
                      json_field("author", &V::author),
                      json_field("body", &V::body),
                      json_field("state", &V::state),
                      json_field("createdAt", &V::created_at),
                      json_field("editedAt", &V::edited_at),
                      json_field("mine", &V::mine),
                      json_field("moderationReason", &V::moderation_reason)};
  }
};

// A record with nothing set permits neither replying nor voting. Nothing ties cannot_reply_reason
// to can_reply, so a refusal may come without a reason.
struct ForumViewerView {
  bool can_reply = false;
  std::optional<std::string> cannot_reply_reason;
  bool can_vote = false;
  bool voted = false;

  static constexpr auto json_fields() {
    using V = ForumViewerView;
    return std::tuple{json_field("canReply", &V::can_reply),
                      json_field("cannotReplyReason", &V::cannot_reply_reason),
                      json_field("canVote", &V::can_vote), json_field("voted", &V::voted)};
  }
};

// total is 64 bits wide while page and size are 32, in line with ForumThreadPageView.
struct ForumThreadRepliesView {
  ForumThreadDetailView thread;
  std::vector<ForumReplyView> replies;
  int32_t page = 0;
  // When the server gives no size the conversion writes 50 here, not this 0.
  int32_t size = 0;
  int64_t total = 0;
  // Empty means that the server sent no viewer part, which differs from a viewer whose flags are
  // all false.
  std::optional<ForumViewerView> viewer;

  static constexpr auto json_fields() {
    using V = ForumThreadRepliesView;
    return std::tuple{json_field("thread", &V::thread), json_field("replies", &V::replies),
                      json_field("page", &V::page),     json_field("size", &V::size),
                      json_field("total", &V::total),   json_field("viewer", &V::viewer)};
  }
};

// can_write, reason and blocked_until are carried over separately; none is worked out from
// another, so can_write may be false with both texts empty.
struct ForumMeView {
  std::string username;
  bool team = false;
  bool can_write = false;
  std::optional<std::string> reason;
  std::optional<std::string> blocked_until;
  bool has_posted = false;

  static constexpr auto json_fields() {
    using V = ForumMeView;
    return std::tuple{json_field("username", &V::username),          json_field("team", &V::team),
                      json_field("canWrite", &V::can_write),         json_field("reason", &V::reason),
                      json_field("blockedUntil", &V::blocked_until), json_field("hasPosted", &V::has_posted)};
  }
};

// voted can be the vote that was asked for, when the answer had no flag. vote_count is then still
// the server's number, or 0 without one.
struct VoteView {
  int32_t vote_count = 0;
  bool voted = false;

  static constexpr auto json_fields() {
    using V = VoteView;
    return std::tuple{json_field("voteCount", &V::vote_count), json_field("voted", &V::voted)};
  }
};

}  // namespace quorvel::community

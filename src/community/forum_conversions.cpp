/*
 * Turns the forum's server records, whose fields may be absent, into UI records with defaults
 * filled in and date-times as text. A record with required parts has a table of checks; its
 * function runs first_missing over that table before it takes anything, and the plain dereferences
 * further down rest on the table's rows. The functions nest: a thread answer converts its thread
 * and replies, an overview or a page its categories and thread summaries, and an error from an
 * inner conversion ends the outer one. Records are passed by value so that their texts can be
 * moved out.
 */
#include "community/forum_conversions.hpp"

#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// Takes a non-const reference into the caller's own copy of the record and takes the name from
// there. An absent name stays absent, and an absent team flag counts as false.
ForumAuthorView author_view(ForumAuthorResponse& author) {
  return {.name = taken(author.name), .team = taken_or(author.team, false)};
}

// The order of the rows decides the message: a category with neither slug nor name is reported as
// missing a category slug.
constexpr RequiredField<ForumCategoryResponse> kCategoryRequired[] = {
    required<&ForumCategoryResponse::slug>("a category slug"),
    required<&ForumCategoryResponse::name>("a category name"),
};

// Slug, state, counts and flags have no row because the conversion gives each a default, and
// idea_status may stay empty. Taking a row out would leave its dereference in
// forum_thread_summary_from_response unguarded.
constexpr RequiredField<ForumThreadSummaryResponse> kSummaryRequired[] = {
    required<&ForumThreadSummaryResponse::id>("a thread id"),
    required<&ForumThreadSummaryResponse::category_slug>("the thread's category"),
    required<&ForumThreadSummaryResponse::title>("a thread title"),
    required<&ForumThreadSummaryResponse::author>("an author"),
    required<&ForumThreadSummaryResponse::created_at>("the thread's creation time"),
    required<&ForumThreadSummaryResponse::last_activity_at>("the thread's last activity"),
};

// The category first, then the id: a thread without either reports its category.
constexpr RequiredField<ForumThreadDetailResponse> kDetailRequired[] = {
    required<&ForumThreadDetailResponse::category>("the thread's category"),
    required<&ForumThreadDetailResponse::id>("a thread id"),
    {[](const ForumThreadDetailResponse& r) { return r.category->slug.has_value(); }, "a category slug"},
    {[](const ForumThreadDetailResponse& r) { return r.category->name.has_value(); }, "a category name"},
    required<&ForumThreadDetailResponse::author>("an author"),
    required<&ForumThreadDetailResponse::created_at>("the thread's creation time"),
    required<&ForumThreadDetailResponse::last_activity_at>("the thread's last activity"),
    {[](const ForumThreadDetailResponse& r) {
       // An absent roadmap item passes; one that is present needs a key. The test of roadmap_item
       // must stand first, since the right side dereferences it.
       return !r.roadmap_item.has_value() || r.roadmap_item->key.has_value();
     },
     "a roadmap key"},
    {[](const ForumThreadDetailResponse& r) {
       // An item with a key but no title passes the row above and is reported here as missing a
       // roadmap title.
       return !r.roadmap_item.has_value() || r.roadmap_item->title.has_value();
     },
     "a roadmap title"},
};

// body has no row: forum_reply_from_response passes it on as absent, so a reply without text still
// converts.
constexpr RequiredField<ForumReplyResponse> kReplyRequired[] = {
    required<&ForumReplyResponse::id>("a reply id"),
    required<&ForumReplyResponse::author>("an author"),
    required<&ForumReplyResponse::created_at>("the reply's creation time"),
};

// Replies, paging numbers and viewer have no row here. What the thread itself needs is checked by
// kDetailRequired in the nested conversion.
constexpr RequiredField<ForumThreadResponse> kThreadRequired[] = {
    required<&ForumThreadResponse::thread>("the thread"),
};
// Only the presence of the category is checked; its slug and name are left to kCategoryRequired.
constexpr RequiredField<ForumThreadPageResponse> kPageRequired[] = {
    required<&ForumThreadPageResponse::category>("the category"),
};
constexpr RequiredField<ForumMeResponse> kMeRequired[] = {
    required<&ForumMeResponse::username>("the username"),
};

}  // namespace

// A category without a kind is taken as Ideas. last_activity_at may be absent here, whereas a
// thread is refused without it.
Converted<ForumCategoryView> forum_category_from_response(ForumCategoryResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kCategoryRequired)) return std::unexpected(*missing);
  return ForumCategoryView{.slug = std::move(*r.slug),
                           .name = std::move(*r.name),
                           .description = taken_or(r.description, std::string()),
                           .kind = taken_or(r.kind, CategoryKind::Ideas),
                           .thread_count = taken_or(r.thread_count, int64_t{0}),
                           .last_activity_at = optional_rfc3339(r.last_activity_at)};
}

// A summary with only its six required parts becomes a visible thread, neither pinned nor locked,
// with an empty slug and 0 replies and votes. idea_status gets no default, so that no status stays
// distinct from a real one.
Converted<ForumThreadSummaryView> forum_thread_summary_from_response(ForumThreadSummaryResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kSummaryRequired)) return std::unexpected(*missing);
  return ForumThreadSummaryView{.id = *r.id,
                                .slug = taken_or(r.slug, std::string()),
                                .category_slug = std::move(*r.category_slug),
                                .title = std::move(*r.title),
                                .author = author_view(*r.author),
                                .state = taken_or(r.state, PostState::Visible),
                                .created_at = datetime_to_rfc3339(*r.created_at),
                                .last_activity_at = datetime_to_rfc3339(*r.last_activity_at),
                                .reply_count = taken_or(r.reply_count, int32_t{0}),
                                .vote_count = taken_or(r.vote_count, int32_t{0}),
                                .idea_status = taken(r.idea_status),
                                .pinned = taken_or(r.pinned, false),
                                .locked = taken_or(r.locked, false)};
}

// Unlike a summary, a detail without a title is accepted; title and body are both passed on as
// absent.
Converted<ForumThreadDetailView> forum_thread_detail_from_response(ForumThreadDetailResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kDetailRequired)) return std::unexpected(*missing);
  // A reference, so the moves below take the texts out of r itself instead of out of a copy.
  ForumCategoryRef& category = *r.category;
  // Stays empty when the server sent no item, which keeps that case apart from an item whose
  // status fell back to Planned.
  std::optional<LinkedRoadmapItemView> roadmap_item;
  if (r.roadmap_item.has_value()) {
    LinkedRoadmapItem& item = *r.roadmap_item;
    // key and title can be dereferenced because the last two rows of kDetailRequired have already
    // refused an item without them.
    roadmap_item = LinkedRoadmapItemView{.key = std::move(*item.key),
                                         .title = std::move(*item.title),
                                         .status = taken_or(item.status, RoadmapStatus::Planned)};
  }
  return ForumThreadDetailView{.id = *r.id,
                               .slug = taken_or(r.slug, std::string()),
                               .category = {.slug = std::move(*category.slug),
                                            .name = std::move(*category.name),
                                            .kind = taken_or(category.kind, CategoryKind::Ideas)},
                               .title = taken(r.title),
                               .body = taken(r.body),
                               .author = author_view(*r.author),
                               .state = taken_or(r.state, PostState::Visible),
                               .created_at = datetime_to_rfc3339(*r.created_at),
                               .edited_at = optional_rfc3339(r.edited_at),
                               .last_activity_at = datetime_to_rfc3339(*r.last_activity_at),
                               .reply_count = taken_or(r.reply_count, int32_t{0}),
                               .vote_count = taken_or(r.vote_count, int32_t{0}),
                               .idea_status = taken(r.idea_status),
                               .roadmap_item = std::move(roadmap_item),
                               .pinned = taken_or(r.pinned, false),
                               .locked = taken_or(r.locked, false),
                               .mine = taken_or(r.mine, false),
                               .moderation_reason = taken(r.moderation_reason)};
}

// mine is true only when the server sends it as true, since an absent flag counts as false.
Converted<ForumReplyView> forum_reply_from_response(ForumReplyResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kReplyRequired)) return std::unexpected(*missing);
  return ForumReplyView{.id = *r.id,
                        .author = author_view(*r.author),
                        .body = taken(r.body),
                        .state = taken_or(r.state, PostState::Visible),
                        .created_at = datetime_to_rfc3339(*r.created_at),
                        .edited_at = optional_rfc3339(r.edited_at),
                        .mine = taken_or(r.mine, false),
                        .moderation_reason = taken(r.moderation_reason)};
}

Converted<ForumThreadRepliesView> forum_thread_from_response(ForumThreadResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kThreadRequired)) return std::unexpected(*missing);
  // The thread goes first, so a part missing from it is reported before the replies are looked at.
  auto thread = forum_thread_detail_from_response(std::move(*r.thread));
  if (!thread) return std::unexpected(std::move(thread.error()));
  auto replies = collect_converted(taken_list(r.replies), forum_reply_from_response);
  if (!replies) return std::unexpected(std::move(replies.error()));
  // No viewer part leaves this empty. A viewer part with missing flags is filled with false, so
  // neither replying nor voting is offered unless the server grants it.
  std::optional<ForumViewerView> viewer;
  if (r.viewer.has_value()) {
    ForumViewerResponse& v = *r.viewer;
    viewer = ForumViewerView{.can_reply = taken_or(v.can_reply, false),
                             .cannot_reply_reason = taken(v.cannot_reply_reason),
                             .can_vote = taken_or(v.can_vote, false),
                             .voted = taken_or(v.voted, false)};
  }
  // An answer without paging numbers reads as page 0 of size 50 with total 0. The page asked for
  // is not passed in, unlike in forum_thread_page_from_response.
  return ForumThreadRepliesView{.thread = std::move(*thread),
                                .replies = std::move(*replies),
                                .page = taken_or(r.page, int32_t{0}),
                                .size = taken_or(r.size, int32_t{50}),
                                .total = taken_or(r.total, int64_t{0}),
                                .viewer = std::move(viewer)};
}

// Nothing is required at this level; an error can come only from converting the two lists.
// Categories go first, so their error wins when both lists have one.
Converted<ForumOverviewView> forum_overview_from_response(ForumOverviewResponse r) {
  auto categories = collect_converted(taken_list(r.categories), forum_category_from_response);
  if (!categories) return std::unexpected(std::move(categories.error()));
  auto latest = collect_converted(taken_list(r.latest), forum_thread_summary_from_response);
  if (!latest) return std::unexpected(std::move(latest.error()));
  return ForumOverviewView{.categories = std::move(*categories), .latest = std::move(*latest)};
}

// Asked for page 2 of size 20, an answer that holds only page 3 gives page 3 and size 20: the
// server's value wins and the asked one fills the gap. The category must pass the full category
// check before the threads are converted.
Converted<ForumThreadPageView> forum_thread_page_from_response(ForumThreadPageResponse r, std::string sort,
                                                               int32_t page, int32_t size) {
  if (auto missing = first_missing(r, kForumMissing, kPageRequired)) return std::unexpected(*missing);
  auto category = forum_category_from_response(std::move(*r.category));
  if (!category) return std::unexpected(std::move(category.error()));
  auto threads = collect_converted(taken_list(r.threads), forum_thread_summary_from_response);
  if (!threads) return std::unexpected(std::move(threads.error()));
  return ForumThreadPageView{.category = std::move(*category),
                             .threads = std::move(*threads),
                             .sort = taken_or(r.sort, std::move(sort)),
                             .page = taken_or(r.page, page),
                             .size = taken_or(r.size, size),
                             .total = taken_or(r.total, int64_t{0})};
}

// With nothing but a username the player counts as unable to write, not in the team and without
// posts, and reason and blocked_until stay empty.
Converted<ForumMeView> forum_me_from_response(ForumMeResponse r) {
  if (auto missing = first_missing(r, kForumMissing, kMeRequired)) return std::unexpected(*missing);
  return ForumMeView{.username = std::move(*r.username),
                     .team = taken_or(r.team, false),
                     .can_write = taken_or(r.can_write, false),
                     .reason = taken(r.reason),
                     .blocked_until = optional_rfc3339(r.blocked_until),
                     .has_posted = taken_or(r.has_posted, false)};
}

// Returns a plain view because no part is required, so it cannot fail. With voted true, an answer
// of vote_count 8 and no flag gives 8 and true; an answer that says false overrides the argument.
VoteView vote_from_response(VoteResponse r, bool voted) {
  return VoteView{.vote_count = taken_or(r.vote_count, int32_t{0}), .voted = taken_or(r.voted, voted)};
}

}  // namespace quorvel::community

#pragma once
// Server forum records into the forum's UI records. Every message is "Forum response is
// missing " and the phrase of the first required part that is absent.
#include "api/records/forum.hpp"
#include "community/conversion.hpp"
#include "community/forum_views.hpp"

namespace quorvel::community {

inline constexpr std::string_view kForumMissing = "Forum response is missing ";

Converted<ForumCategoryView> forum_category_from_response(api::records::ForumCategoryResponse response);
Converted<ForumThreadSummaryView> forum_thread_summary_from_response(
    api::records::ForumThreadSummaryResponse response);
Converted<ForumThreadDetailView> forum_thread_detail_from_response(
    api::records::ForumThreadDetailResponse response);
Converted<ForumReplyView> forum_reply_from_response(api::records::ForumReplyResponse response);
Converted<ForumThreadRepliesView> forum_thread_from_response(api::records::ForumThreadResponse response);

// The records the forum commands assemble themselves.
Converted<ForumOverviewView> forum_overview_from_response(api::records::ForumOverviewResponse response);
// A page without sort, page or size takes the values that were asked for.
Converted<ForumThreadPageView> forum_thread_page_from_response(api::records::ForumThreadPageResponse response,
                                                               std::string sort, int32_t page, int32_t size);
Converted<ForumMeView> forum_me_from_response(api::records::ForumMeResponse response);
// A vote answer without voted keeps the vote the player asked for.
VoteView vote_from_response(api::records::VoteResponse response, bool voted);

}  // namespace quorvel::community

#pragma once
// Server news and roadmap records into the UI records of the public pages. Each missing
// field has a fixed English text of its own.
#include "api/records/news.hpp"
#include "api/records/roadmap.hpp"
#include "community/conversion.hpp"
#include "community/news_views.hpp"

namespace quorvel::community {

Converted<NewsEntryView> news_entry_from_response(api::records::NewsEntryResponse response);
Converted<NewsPostView> news_post_from_response(api::records::NewsPostResponse response);
Converted<LinkedIdeaView> linked_idea_from_response(api::records::LinkedIdea response);
Converted<RoadmapItemView> roadmap_item_from_response(api::records::ItemResponse response);
Converted<MilestoneView> milestone_from_response(api::records::MilestoneResponse response);

// The records the news and roadmap commands assemble themselves. A page without page or
// size takes the values that were asked for; the later items are not looked at once a
// milestone failed.
Converted<NewsPageView> news_page_from_response(api::records::NewsPageResponse response, int32_t page,
                                                int32_t size);
Converted<RoadmapView> roadmap_from_response(api::records::RoadmapResponse response);

}  // namespace quorvel::community

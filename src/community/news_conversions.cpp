/*
 * Turns the server's news and roadmap records into UI records, refusing those that lack a required
 * part. The single records check their own table first; the news page and the roadmap have none
 * and depend on their lists. A roadmap is converted from the top down: milestones hold items,
 * items hold linked ideas, and each level returns the error it gets from the level below, so one
 * refused idea can refuse the whole roadmap.
 */
#include "community/news_conversions.hpp"

#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// Each phrase is a whole sentence that names its record, unlike the forum's phrases, which follow
// a shared prefix. The rows guard the dereferences of type and date in news_entry_from_response.
constexpr RequiredField<NewsEntryResponse> kEntryRequired[] = {
    required<&NewsEntryResponse::type>("News entry is missing its type"),
    required<&NewsEntryResponse::date>("News entry is missing a date"),
};
constexpr RequiredField<NewsPostResponse> kPostRequired[] = {
    required<&NewsPostResponse::slug>("News post is missing a slug"),
    required<&NewsPostResponse::title>("News post is missing a title"),
    required<&NewsPostResponse::published_at>("News post is missing its publication time"),
};
// Slug and vote count are not required, because linked_idea_from_response has defaults for them.
constexpr RequiredField<LinkedIdea> kIdeaRequired[] = {
    required<&LinkedIdea::thread_id>("Linked idea is missing its thread"),
    required<&LinkedIdea::title>("Linked idea is missing a title"),
};
constexpr RequiredField<ItemResponse> kItemRequired[] = {
    required<&ItemResponse::key>("Roadmap item is missing a key"),
    required<&ItemResponse::title>("Roadmap item is missing a title"),
};
constexpr RequiredField<MilestoneResponse> kMilestoneRequired[] = {
    required<&MilestoneResponse::key>("Roadmap milestone is missing a key"),
    required<&MilestoneResponse::title>("Roadmap milestone is missing a title"),
};

}  // namespace

// slug and title stay optional, so an entry that has only a type and a date still converts; a news
// post is refused without them.
Converted<NewsEntryView> news_entry_from_response(NewsEntryResponse r) {
  if (auto missing = first_missing(r, "", kEntryRequired)) return std::unexpected(*missing);
  return NewsEntryView{.type = *r.type,
                       .slug = taken(r.slug),
                       .title = taken(r.title),
                       .summary = taken(r.summary),
                       .version_name = taken(r.version_name),
                       .platforms = taken_list(r.platforms),
                       .release_notes = taken(r.release_notes),
                       .date = datetime_to_rfc3339(*r.date)};
}

// An absent summary or body becomes empty text, while version_name and release_notes stay absent,
// so a reader can tell that there were none.
Converted<NewsPostView> news_post_from_response(NewsPostResponse r) {
  if (auto missing = first_missing(r, "", kPostRequired)) return std::unexpected(*missing);
  return NewsPostView{.slug = std::move(*r.slug),
                      .title = std::move(*r.title),
                      .summary = taken_or(r.summary, std::string()),
                      .body = taken_or(r.body, std::string()),
                      .version_name = taken(r.version_name),
                      .platforms = taken_list(r.platforms),
                      .release_notes = taken(r.release_notes),
                      .published_at = datetime_to_rfc3339(*r.published_at),
                      .updated_at = optional_rfc3339(r.updated_at)};
}

// An idea with thread 12 and a title but nothing else gets an empty slug and 0 votes.
Converted<LinkedIdeaView> linked_idea_from_response(LinkedIdea r) {
  if (auto missing = first_missing(r, "", kIdeaRequired)) return std::unexpected(*missing);
  return LinkedIdeaView{.thread_id = *r.thread_id,
                        .slug = taken_or(r.slug, std::string()),
                        .title = std::move(*r.title),
                        .vote_count = taken_or(r.vote_count, int32_t{0})};
}

// The item's own parts are checked before its ideas: without a key it reports the key, even if an
// idea is incomplete too.
Converted<RoadmapItemView> roadmap_item_from_response(ItemResponse r) {
  if (auto missing = first_missing(r, "", kItemRequired)) return std::unexpected(*missing);
  auto ideas = collect_converted(taken_list(r.ideas), linked_idea_from_response);
  if (!ideas) return std::unexpected(std::move(ideas.error()));
  return RoadmapItemView{.key = std::move(*r.key),
                         .title = std::move(*r.title),
                         .description = taken(r.description),
                         .status = taken_or(r.status, RoadmapStatus::Planned),
                         .ideas = std::move(*ideas)};
}

// Items under a milestone go through the same conversion as those in the roadmap's later list. A
// milestone without a status counts as Planned, whatever its items say.
Converted<MilestoneView> milestone_from_response(MilestoneResponse r) {
  if (auto missing = first_missing(r, "", kMilestoneRequired)) return std::unexpected(*missing);
  auto items = collect_converted(taken_list(r.items), roadmap_item_from_response);
  if (!items) return std::unexpected(std::move(items.error()));
  return MilestoneView{.key = std::move(*r.key),
                       .title = std::move(*r.title),
                       .target = taken(r.target),
                       .description = taken(r.description),
                       .status = taken_or(r.status, RoadmapStatus::Planned),
                       .version_name = taken(r.version_name),
                       .items = std::move(*items)};
}

// page and size are the values asked for and fill gaps only: asked for page 1 of size 10, an
// answer with size 5 and no page gives page 1 and size 5. An absent total becomes 0, not the
// number of entries.
Converted<NewsPageView> news_page_from_response(NewsPageResponse r, int32_t page, int32_t size) {
  auto entries = collect_converted(taken_list(r.entries), news_entry_from_response);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return NewsPageView{.entries = std::move(*entries),
                      .page = taken_or(r.page, page),
                      .size = taken_or(r.size, size),
                      .total = taken_or(r.total, int64_t{0})};
}

// Milestones are converted before the later items, so their error is the one returned when both
// have one. updated_at may be absent and is then left empty.
Converted<RoadmapView> roadmap_from_response(RoadmapResponse r) {
  auto milestones = collect_converted(taken_list(r.milestones), milestone_from_response);
  if (!milestones) return std::unexpected(std::move(milestones.error()));
  auto later = collect_converted(taken_list(r.later), roadmap_item_from_response);
  if (!later) return std::unexpected(std::move(later.error()));
  return RoadmapView{.milestones = std::move(*milestones),
                     .later = std::move(*later),
                     .updated_at = optional_rfc3339(r.updated_at)};
}

}  // namespace quorvel::community

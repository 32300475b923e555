/*
 * Models the roadmap as a tree: milestones hold items, and items hold the ideas linked to them.
 * Items not under a milestone sit in a second list at the top and use the same struct. A much
 * smaller item record serves the forum, so a thread can point at the roadmap without carrying the
 * tree.
 */
#pragma once
// Roadmap records: the roadmap, its milestones and items, linked ideas, and the short
// reference to an item that a forum thread carries.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// Refers to a forum thread by id and slug; the id has the same 64-bit type as in the thread
// records.
struct LinkedIdea {
  std::optional<int64_t> thread_id;
  std::optional<std::string> slug;
  std::optional<std::string> title;
  std::optional<int32_t> vote_count;
};

// Used both under a milestone and in the later list, so it does not name its milestone.
struct ItemResponse {
  std::optional<std::string> key;
  std::optional<std::string> title;
  Nullable<std::string> description;
  std::optional<RoadmapStatus> status;
  // Optional at this level as well: walking from roadmap to idea takes a presence check on
  // milestones, items and ideas.
  List<LinkedIdea> ideas;
};

struct MilestoneResponse {
  std::optional<std::string> key;
  std::optional<std::string> title;
  // Text, not a DateTime, so it cannot be ordered as a date.
  Nullable<std::string> target;
  Nullable<std::string> description;
  std::optional<RoadmapStatus> status;
  Nullable<std::string> version_name;
  List<ItemResponse> items;
};

// An item in later is reached only through that list, so a search for an item must cover both
// lists.
struct RoadmapResponse {
  List<MilestoneResponse> milestones;
  List<ItemResponse> later;
  Nullable<DateTime> updated_at;
};

// Key, title and status match the members of ItemResponse; the key is the one to look up the full
// item by.
struct LinkedRoadmapItem {
  std::optional<std::string> key;
  std::optional<std::string> title;
  std::optional<RoadmapStatus> status;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// MilestoneResponse and ItemResponse share several keys but not their positions: status is fifth
// in one and fourth in the other.
QUORVEL_RECORD(LinkedIdea, QUORVEL_FIELD("threadId", thread_id), QUORVEL_FIELD("slug", slug),
               QUORVEL_FIELD("title", title), QUORVEL_FIELD("voteCount", vote_count))
QUORVEL_RECORD(ItemResponse, QUORVEL_FIELD("key", key), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("description", description), QUORVEL_FIELD("status", status),
               QUORVEL_FIELD("ideas", ideas))
QUORVEL_RECORD(MilestoneResponse, QUORVEL_FIELD("key", key), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("target", target), QUORVEL_FIELD("description", description),
               QUORVEL_FIELD("status", status), QUORVEL_FIELD("versionName", version_name),
               QUORVEL_FIELD("items", items))
QUORVEL_RECORD(RoadmapResponse, QUORVEL_FIELD("milestones", milestones), QUORVEL_FIELD("later", later),
               QUORVEL_FIELD("updatedAt", updated_at))
QUORVEL_RECORD(LinkedRoadmapItem, QUORVEL_FIELD("key", key), QUORVEL_FIELD("title", title),
               QUORVEL_FIELD("status", status))

}  // namespace quorvel::api

/*
 * Plain data holders from which the page's JSON is written. Each struct pairs its members with a
 * static json_fields(), a constexpr tuple that binds a JSON key to a pointer to member, so the
 * layout is known without an instance. The records nest by value: a news page owns its entries,
 * and a roadmap owns milestones, which own items, which own linked ideas. Inner structs are
 * declared before the outer ones that hold them. A new member is not among the keys until it gets
 * its own json_field entry.
 */
#pragma once
// UI records of the news and roadmap tabs. Date-times are held as the RFC 3339 text the
// conversion wrote; an empty optional is written as null.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/records/enums.hpp"
#include "app/view_json.hpp"

namespace quorvel::community {

using app::json_field;

using api::records::NewsEntryType;
using api::records::RoadmapStatus;

// One row of a news page. slug, title and summary may be empty here, so a row without them can
// still be held, unlike NewsPostView, where the three are plain strings.
struct NewsEntryView {
  NewsEntryType type = NewsEntryType::Post;
  std::optional<std::string> slug;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> version_name;
  std::vector<std::string> platforms;
  std::optional<std::string> release_notes;
  std::string date;

  static constexpr auto json_fields() {
    using V = NewsEntryView;
    // The string is the key that goes out and the pointer picks the member: renaming version_name
    // leaves versionName alone, while editing the string changes what the page has to read.
    return std::tuple{json_field("type", &V::type),
                      json_field("slug", &V::slug),
                      json_field("title", &V::title),
                      json_field("summary", &V::summary),
                      json_field("versionName", &V::version_name),
                      json_field("platforms", &V::platforms),
                      json_field("releaseNotes", &V::release_notes),
                      json_field("date", &V::date)};
  }
};

struct NewsPageView {
  std::vector<NewsEntryView> entries;
  int32_t page = 0;
  int32_t size = 0;
  // Wider than page and size, so a total above 2147483647 still fits.
  int64_t total = 0;

  static constexpr auto json_fields() {
    using V = NewsPageView;
    return std::tuple{json_field("entries", &V::entries), json_field("page", &V::page),
                      json_field("size", &V::size), json_field("total", &V::total)};
  }
};

struct NewsPostView {
  std::string slug;
  std::string title;
  std::string summary;
  std::string body;
  std::optional<std::string> version_name;
  std::vector<std::string> platforms;
  std::optional<std::string> release_notes;
  std::string published_at;
  std::optional<std::string> updated_at;

  static constexpr auto json_fields() {
    using V = NewsPostView;
    return std::tuple{json_field("slug", &V::slug),
                      json_field("title", &V::title),
                      json_field("summary", &V::summary),
                      json_field("body", &V::body),
                      json_field("versionName", &V::version_name),
                      json_field("platforms", &V::platforms),
                      json_field("releaseNotes", &V::release_notes),
                      json_field("publishedAt", &V::published_at),
                      json_field("updatedAt", &V::updated_at)};
  }
};

struct LinkedIdeaView {
  int64_t thread_id = 0;
  std::string slug;
  std::string title;
  int32_t vote_count = 0;

  static constexpr auto json_fields() {
    using V = LinkedIdeaView;
    return std::tuple{json_field("threadId", &V::thread_id), json_field("slug", &V::slug),
                      json_field("title", &V::title), json_field("voteCount", &V::vote_count)};
  }
};

// Used both inside a milestone and in RoadmapView::later, so a change to its keys shows in both
// lists.
struct RoadmapItemView {
  std::string key;
  std::string title;
  std::optional<std::string> description;
  RoadmapStatus status = RoadmapStatus::Planned;
  std::vector<LinkedIdeaView> ideas;

  static constexpr auto json_fields() {
    using V = RoadmapItemView;
    return std::tuple{json_field("key", &V::key), json_field("title", &V::title),
                      json_field("description", &V::description), json_field("status", &V::status),
                      json_field("ideas", &V::ideas)};
  }
};

// Holds a status of its own beside those of its items. Nothing here derives one from the other, so
// a milestone can read Planned while an item in it does not.
struct MilestoneView {
  std::string key;
  std::string title;
  std::optional<std::string> target;
  std::optional<std::string> description;
  RoadmapStatus status = RoadmapStatus::Planned;
  std::optional<std::string> version_name;
  std::vector<RoadmapItemView> items;

  static constexpr auto json_fields() {
    using V = MilestoneView;
    return std::tuple{json_field("key", &V::key),       json_field("title", &V::title),
                      json_field("target", &V::target), json_field("description", &V::description),
                      json_field("status", &V::status), json_field("versionName", &V::version_name),
                      json_field("items", &V::items)};
  }
};

// later holds items directly, without a milestone around them, so code that walks all items has to
// visit both lists.
struct RoadmapView {
  std::vector<MilestoneView> milestones;
  std::vector<RoadmapItemView> later;
  std::optional<std::string> updated_at;

  static constexpr auto json_fields() {
    using V = RoadmapView;
    return std::tuple{json_field("milestones", &V::milestones), json_field("later", &V::later),
                      json_field("updatedAt", &V::updated_at)};
  }
};

}  // namespace quorvel::community

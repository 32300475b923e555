/*
 * Value types for polls and for the notification bell, each listing its JSON keys next to its
 * members through a static json_fields(). The conversions build them with designated initialisers,
 * so the order of the members is part of the contract: swapping two of them stops those
 * initialisers from compiling. A poll owns its options and, if there are any, its results with
 * their rows; a notification page owns its entries. The order inside the json_fields() tuples is
 * separate from this and is not tied to the initialisers.
 */
#pragma once
// UI records of polls and notifications. Date-times are held as the RFC 3339 text the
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

using api::records::NotificationKind;
using api::records::PollKind;
using api::records::ResultsVisibility;

// An answer as it is offered, without votes. PollOptionVotesView repeats key and label, so a
// result row can be shown without looking up its option.
struct PollOptionDefinitionView {
  std::string key;
  std::string label;

  static constexpr auto json_fields() {
    using V = PollOptionDefinitionView;
    return std::tuple{json_field("key", &V::key), json_field("label", &V::label)};
  }
};

struct PollOptionVotesView {
  std::string key;
  std::string label;
  // Also the value the conversion uses when the server leaves the count out, so 0 does not prove
  // that a count was sent.
  int32_t votes = 0;

  static constexpr auto json_fields() {
    using V = PollOptionVotesView;
    return std::tuple{json_field("key", &V::key), json_field("label", &V::label),
                      json_field("votes", &V::votes)};
  }
};

// Exists only inside GamePollView::results. An empty options list here still differs from having
// no results at all.
struct GamePollResultsView {
  int64_t participants = 0;
  std::vector<PollOptionVotesView> options;

  static constexpr auto json_fields() {
    using V = GamePollResultsView;
    return std::tuple{json_field("participants", &V::participants), json_field("options", &V::options)};
  }
};

// open is a flag of its own, copied from the server. It is not worked out from opens_at and
// closes_at, which may both be empty.
struct GamePollView {
  std::string key;
  std::string question;
  std::optional<std::string> description;
  // The enum defaults here and on results_visibility are mere starting values: the conversion
  // requires both fields and overwrites them.
  PollKind kind = PollKind::Single;
  std::vector<PollOptionDefinitionView> options;
  bool allow_comment = false;
  std::optional<std::string> opens_at;
  std::optional<std::string> closes_at;
  bool open = false;
  std::optional<std::string> trigger;
  bool answered = false;
  bool dismissed = false;
  // Empty when the response carried no results. Code that reads the rows has to test this first,
  // whatever answered or open say.
  std::optional<GamePollResultsView> results;
  ResultsVisibility results_visibility = ResultsVisibility::AfterAnswer;

  static constexpr auto json_fields() {
    using V = GamePollView;
    return std::tuple{json_field("key", &V::key),
                      json_field("question", &V::question),
                      json_field("description", &V::description),
                      json_field("kind", &V::kind),
                      json_field("options", &V::options),
                      json_field("allowComment", &V::allow_comment),
                      json_field("opensAt", &V::opens_at),
                      json_field("closesAt", &V::closes_at),
                      json_field("open", &V::open),
                      json_field("trigger", &V::trigger),
                      json_field("answered", &V::answered),
                      json_field("dismissed", &V::dismissed),
                      json_field("results", &V::results),
                      json_field("resultsVisibility", &V::results_visibility)};
  }
};

// The server's subjectTitle, actorName, detail and createdAt are not carried over.
struct NotificationView {
  int64_t id = 0;
  // A starting value only, as a response without a kind is rejected by the conversion.
  NotificationKind kind = NotificationKind::FeedbackReply;
  int64_t game_id = 0;
  std::string game_slug;
  std::string game_name;
  std::string text;
  // subject_id and subject_key are filled independently, so either, both or neither can be
  // present.
  std::optional<int64_t> subject_id;
  std::optional<std::string> subject_key;
  // Starts at 1, in step with the conversion's fallback: a notification without a count stands for
  // one event, not none.
  int32_t count = 1;
  std::optional<std::string> path;
  bool read = false;
  std::string updated_at;

  static constexpr auto json_fields() {
    using V = NotificationView;
    return std::tuple{json_field("id", &V::id),
                      json_field("kind", &V::kind),
                      json_field("gameId", &V::game_id),
                      json_field("gameSlug", &V::game_slug),
                      json_field("gameName", &V::game_name),
                      json_field("text", &V::text),
                      json_field("subjectId", &V::subject_id),
                      json_field("subjectKey", &V::subject_key),
                      json_field("count", &V::count),
                      json_field("path", &V::path),
                      json_field("read", &V::read),
                      json_field("updatedAt", &V::updated_at)};
  }
};

// unread and total are carried separately from entries and need not match its length; neither is
// counted from the list.
struct NotificationPageView {
  std::vector<NotificationView> entries;
  int64_t unread = 0;
  int32_t page = 0;
  int32_t size = 0;
  int64_t total = 0;

  static constexpr auto json_fields() {
    using V = NotificationPageView;
    return std::tuple{json_field("entries", &V::entries), json_field("unread", &V::unread),
                      json_field("page", &V::page), json_field("size", &V::size),
                      json_field("total", &V::total)};
  }
};

}  // namespace quorvel::community

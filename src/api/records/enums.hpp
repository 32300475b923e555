/*
 * Defines the enums used by the records and ties each one to its wire names. A macro specialises
 * EnumNames per enum, wire_name uses it to turn a value into text, and EnumTraits gives the JSON
 * reader the same array. Both directions thus share one table.
 */
#pragma once
// The closed value sets of the community records; on the wire each value is its upper-case
// name, and the order here is the wire order.
#include <array>
#include <string_view>

#include "api/json/record.hpp"

namespace quorvel::api::records {

enum class NotificationKind { FeedbackReply, FeedbackDone, ForumReply, IdeaStatus, NewsPost, Release, Poll };
enum class IdeaStatus { Open, UnderReview, Planned, Done, Declined };
enum class RoadmapStatus { Planned, InProgress, Done, Dropped };
enum class PostState { Visible, Hidden, Deleted, Removed };
enum class CategoryKind { Ideas, Discussion };
enum class PollKind { Single, Multiple };
enum class ResultsVisibility { AfterAnswer, AfterClose, Hidden };
enum class FeedbackSource { Game, Launcher, Web };
enum class FeedbackStatus { New, Read, Done };
enum class NewsEntryType { Post, Release };
enum class Reason { Spam, Offensive, Illegal, Other };

// Declared without a definition, so asking for the names of an enum that has no table fails at
// compile time.
template <class E>
struct EnumNames;

// Names are matched to enumerators by position alone, so a new enumerator needs its name at the
// same place in the list. to_array takes the array's length from the list.
#define QUORVEL_ENUM_NAMES(E, ...)                                                \
  template <>                                                                     \
  struct EnumNames<E> {                                                           \
    static constexpr std::string_view type_name = #E;                             \
    static constexpr auto names = std::to_array<std::string_view>({__VA_ARGS__}); \
  };

QUORVEL_ENUM_NAMES(NotificationKind, "FEEDBACK_REPLY", "FEEDBACK_DONE", "FORUM_REPLY", "IDEA_STATUS",
                   "NEWS_POST", "RELEASE", "POLL")
QUORVEL_ENUM_NAMES(IdeaStatus, "OPEN", "UNDER_REVIEW", "PLANNED", "DONE", "DECLINED")
QUORVEL_ENUM_NAMES(RoadmapStatus, "PLANNED", "IN_PROGRESS", "DONE", "DROPPED")
QUORVEL_ENUM_NAMES(PostState, "VISIBLE", "HIDDEN", "DELETED", "REMOVED")
QUORVEL_ENUM_NAMES(CategoryKind, "IDEAS", "DISCUSSION")
QUORVEL_ENUM_NAMES(PollKind, "SINGLE", "MULTIPLE")
QUORVEL_ENUM_NAMES(ResultsVisibility, "AFTER_ANSWER", "AFTER_CLOSE", "HIDDEN")
QUORVEL_ENUM_NAMES(FeedbackSource, "GAME", "LAUNCHER", "WEB")
QUORVEL_ENUM_NAMES(FeedbackStatus, "NEW", "READ", "DONE")
QUORVEL_ENUM_NAMES(NewsEntryType, "POST", "RELEASE")
QUORVEL_ENUM_NAMES(Reason, "SPAM", "OFFENSIVE", "ILLEGAL", "OTHER")
#undef QUORVEL_ENUM_NAMES

template <class E>
constexpr std::string_view wire_name(E value) {
  // The enumerator's value is the index: IdeaStatus::UnderReview is 1 and yields "UNDER_REVIEW".
  // This needs enumerators without explicit values and a value that is one of them.
  return EnumNames<E>::names[static_cast<std::size_t>(value)];
}

}  // namespace quorvel::api::records

namespace quorvel::api {

// The reader takes the same names: string form or one-key object form, exact bytes.
template <class E>
  requires requires { records::EnumNames<E>::names; }
// The constraint limits this specialisation to enums that have a name table; other types do not
// match it.
struct json::EnumTraits<E> {
  static constexpr auto names = records::EnumNames<E>::names;
};

}  // namespace quorvel::api

/*
 * Declares one plain struct per command, holding its arguments, and a static arg_fields() table
 * that ties each key to a pointer to the member it fills. The tables need no object, so they can
 * be read before any arguments exist. Keys are camelCase literals and members are snake_case, so
 * the table is the one place where the two meet. The structs check no values: a negative page or
 * an empty slug fits the types. Numbers, bools and enums have no initialiser, so they must be
 * filled or value-initialised before they are read.
 */
#pragma once
// The arguments of the community commands that take any, each key with the member it fills,
// in decoding order. The command table and the rows both read these; see ipc/arg_fields.hpp.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/records/enums.hpp"
#include "ipc/arg_fields.hpp"

namespace quorvel::community {

using ipc::arg_field;

// api_get_game_news
struct GetGameNewsArgs {
  std::string game_slug;
  // A plain "GetGameNewsArgs args;" leaves page and size indeterminate, while "GetGameNewsArgs
  // args{};" sets both to 0.
  int32_t page;
  int32_t size;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &GetGameNewsArgs::game_slug),
                      arg_field("page", &GetGameNewsArgs::page), arg_field("size", &GetGameNewsArgs::size));
  }
};

// api_get_news_post
struct GetNewsPostArgs {
  std::string game_slug;
  std::string post_slug;
  // Both members are strings, so exchanging the two pointers would still compile and put the
  // post's slug where the game's belongs.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &GetNewsPostArgs::game_slug),
                      arg_field("postSlug", &GetNewsPostArgs::post_slug));
  }
};

// api_get_roadmap
struct GetRoadmapArgs {
  std::string game_slug;
  // Deduction turns the single entry into a one-element tuple, so it can be walked like the longer
  // tables. If arg_field returned a std::tuple itself, that would be copied instead of wrapped.
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameSlug", &GetRoadmapArgs::game_slug)); }
};

// api_get_forum
struct GetForumArgs {
  std::string game_slug;
  // The key is literal text, so renaming the member leaves "gameSlug" as it is.
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameSlug", &GetForumArgs::game_slug)); }
};

// api_get_forum_category
struct GetForumCategoryArgs {
  std::string game_slug;
  std::string category;
  // Held as text, unlike the reason in ReportForumPostArgs, so the type does not catch an unknown
  // sort order.
  std::string sort;
  int32_t page;
  int32_t size;
  // A member added to the struct without an entry here stays out of the table, and nothing in the
  // struct makes the compiler notice.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &GetForumCategoryArgs::game_slug),
                      arg_field("category", &GetForumCategoryArgs::category),
                      arg_field("sort", &GetForumCategoryArgs::sort),
                      arg_field("page", &GetForumCategoryArgs::page),
                      arg_field("size", &GetForumCategoryArgs::size));
  }
};

// api_get_forum_thread
struct GetForumThreadArgs {
  std::string game_slug;
  // Ids are 64-bit and pages 32-bit: 3000000000 fits here but is beyond the 2147483647 that page
  // can hold.
  int64_t thread_id;
  // There is no size beside it, so these arguments cannot choose how much a page holds.
  int32_t page;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &GetForumThreadArgs::game_slug),
                      arg_field("threadId", &GetForumThreadArgs::thread_id),
                      arg_field("page", &GetForumThreadArgs::page));
  }
};

// api_get_forum_me
struct GetForumMeArgs {
  std::string game_slug;
  // The game is the only argument; the table has no key by which a user could be named.
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameSlug", &GetForumMeArgs::game_slug)); }
};

// api_create_forum_thread
struct CreateForumThreadArgs {
  // Four strings in a row let a positional initialiser take them in the wrong order unnoticed;
  // designated initialisers such as .title keep them apart.
  std::string game_slug;
  std::string category;
  std::string title;
  std::string body;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &CreateForumThreadArgs::game_slug),
                      arg_field("category", &CreateForumThreadArgs::category),
                      arg_field("title", &CreateForumThreadArgs::title),
                      arg_field("body", &CreateForumThreadArgs::body));
  }
};

// api_update_forum_thread
struct UpdateForumThreadArgs {
  std::string game_slug;
  int64_t thread_id;
  // Title and body are plain strings, not optionals, so the struct cannot say that one of them
  // should stay as it was.
  std::string title;
  std::string body;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &UpdateForumThreadArgs::game_slug),
                      arg_field("threadId", &UpdateForumThreadArgs::thread_id),
                      arg_field("title", &UpdateForumThreadArgs::title),
                      arg_field("body", &UpdateForumThreadArgs::body));
  }
};

// api_delete_forum_thread
struct DeleteForumThreadArgs {
  std::string game_slug;
  int64_t thread_id;
  // The id travels with the game's slug, the same pair that the update and reply commands use to
  // name a thread.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &DeleteForumThreadArgs::game_slug),
                      arg_field("threadId", &DeleteForumThreadArgs::thread_id));
  }
};

// api_reply_to_forum_thread
struct ReplyToForumThreadArgs {
  std::string game_slug;
  int64_t thread_id;
  std::string body;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &ReplyToForumThreadArgs::game_slug),
                      arg_field("threadId", &ReplyToForumThreadArgs::thread_id),
                      arg_field("body", &ReplyToForumThreadArgs::body));
  }
};

// api_update_forum_reply
struct UpdateForumReplyArgs {
  std::string game_slug;
  int64_t thread_id;
  int64_t reply_id;
  std::string body;
  // threadId and replyId both fill int64_t members, so only the pairing here keeps them apart: 7
  // and 42 must land in thread_id and reply_id in that order.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &UpdateForumReplyArgs::game_slug),
                      arg_field("threadId", &UpdateForumReplyArgs::thread_id),
                      arg_field("replyId", &UpdateForumReplyArgs::reply_id),
                      arg_field("body", &UpdateForumReplyArgs::body));
  }
};

// api_delete_forum_reply
struct DeleteForumReplyArgs {
  std::string game_slug;
  int64_t thread_id;
  int64_t reply_id;
  // Carries the same three-part address as UpdateForumReplyArgs, without the body.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &DeleteForumReplyArgs::game_slug),
                      arg_field("threadId", &DeleteForumReplyArgs::thread_id),
                      arg_field("replyId", &DeleteForumReplyArgs::reply_id));
  }
};

// api_vote_on_idea
struct VoteOnIdeaArgs {
  std::string game_slug;
  int64_t thread_id;
  // An explicit value rather than a toggle: a repeated call with true carries the same request
  // again.
  bool voted;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &VoteOnIdeaArgs::game_slug),
                      arg_field("threadId", &VoteOnIdeaArgs::thread_id),
                      arg_field("voted", &VoteOnIdeaArgs::voted));
  }
};

// api_report_forum_post: a thread or one of its replies.
struct ReportForumPostArgs {
  std::string game_slug;
  // Both ids are optional, so the type can hold neither, one or both. Code that uses them has to
  // test each before reading it.
  std::optional<int64_t> thread_id;
  std::optional<int64_t> reply_id;
  api::records::Reason reason;
  // An absent comment and an empty one are different values here.
  std::optional<std::string> comment;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameSlug", &ReportForumPostArgs::game_slug),
                      arg_field("threadId", &ReportForumPostArgs::thread_id),
                      arg_field("replyId", &ReportForumPostArgs::reply_id),
                      arg_field("reason", &ReportForumPostArgs::reason),
                      arg_field("comment", &ReportForumPostArgs::comment));
  }
};

// api_get_polls
struct GetPollsArgs {
  // Polls take the numeric game id, where the news and forum commands take the slug; one cannot
  // stand in for the other.
  int64_t game_id;
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameId", &GetPollsArgs::game_id)); }
};

// api_answer_poll
struct AnswerPollArgs {
  int64_t game_id;
  std::string poll_key;
  // Holds zero, one or several options and keeps their order and any duplicates as given.
  std::vector<std::string> options;
  std::optional<std::string> comment;
  static constexpr auto arg_fields() {
    return std::tuple(
        arg_field("gameId", &AnswerPollArgs::game_id), arg_field("pollKey", &AnswerPollArgs::poll_key),
        arg_field("options", &AnswerPollArgs::options), arg_field("comment", &AnswerPollArgs::comment));
  }
};

// api_dismiss_poll
struct DismissPollArgs {
  // The same pair of game id and poll key as in AnswerPollArgs names the poll.
  int64_t game_id;
  std::string poll_key;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameId", &DismissPollArgs::game_id),
                      arg_field("pollKey", &DismissPollArgs::poll_key));
  }
};

// api_get_my_feedback
struct GetMyFeedbackArgs {
  // Feedback is addressed by its own id alone, with no game beside it.
  int64_t feedback_id;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("feedbackId", &GetMyFeedbackArgs::feedback_id));
  }
};

// api_send_feedback
struct SendFeedbackArgs {
  int64_t game_id;
  std::string text;
  // The message's key is "text" here but "body" in AnswerFeedbackArgs, so the two tables are not
  // interchangeable.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameId", &SendFeedbackArgs::game_id),
                      arg_field("text", &SendFeedbackArgs::text));
  }
};

// api_answer_feedback
struct AnswerFeedbackArgs {
  int64_t feedback_id;
  std::string body;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("feedbackId", &AnswerFeedbackArgs::feedback_id),
                      arg_field("body", &AnswerFeedbackArgs::body));
  }
};

// api_mark_feedback_read
struct MarkFeedbackReadArgs {
  int64_t feedback_id;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("feedbackId", &MarkFeedbackReadArgs::feedback_id));
  }
};

// api_get_notifications
struct GetNotificationsArgs {
  int32_t page;
  int32_t size;
  // With no entry for a game, these arguments cannot narrow the list to one, as
  // MarkNotificationsReadArgs can.
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("page", &GetNotificationsArgs::page),
                      arg_field("size", &GetNotificationsArgs::size));
  }
};

// api_mark_notification_read
struct MarkNotificationReadArgs {
  // Names one notification; marking several by game or kind goes through
  // MarkNotificationsReadArgs.
  int64_t notification_id;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("notificationId", &MarkNotificationReadArgs::notification_id));
  }
};

// api_mark_notifications_read: no game marks them in every game.
struct MarkNotificationsReadArgs {
  std::optional<int64_t> game_id;
  // A plain vector has no absent state apart from empty, unlike game_id above, where nullopt has a
  // meaning of its own.
  std::vector<api::records::NotificationKind> kinds;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameId", &MarkNotificationsReadArgs::game_id),
                      arg_field("kinds", &MarkNotificationsReadArgs::kinds));
  }
};

}  // namespace quorvel::community

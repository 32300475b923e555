/*
 * Gives each REST operation its own error type, built from one table of operation names and
 * declared status codes. The table is expanded with a macro that turns a row into an ApiErrorEnum
 * type and a parse function. Parsing reads a refusal's body as JSON and yields a status variant,
 * an unknown value, or nothing when the body is not acceptable JSON. The JSON type is only
 * forward-declared here, so work on its contents goes through functions defined in a source file.
 */
#pragma once
// The per-operation error types: the status variants each operation declares, then the
// catch-all UnknownValue holding any JSON value; and the readers of a refusal's body.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::api::rest {

// Carries a string literal as a template argument, for which the data member must stay public. N
// counts the terminating zero, which view leaves out: "MeError" has N = 8 and a view of 7
// characters.
template <std::size_t N>
struct FixedName {
  char data[N]{};
  constexpr FixedName(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) data[i] = s[i];
  }
  constexpr std::string_view view() const { return {data, N - 1}; }
};

// Reads one JSON value (nesting at most 127 levels, only JSON whitespace after it).
std::shared_ptr<const nlohmann::json> read_error_body_value(std::string_view text);
std::string debug_json(const nlohmann::json& value);

// Name is part of the type, so GetRoadmapError and GetForumError stay distinct although both
// declare just 404. parse sets exactly one of status and unknown_value; a value built by hand must
// do the same, because debug reads unknown_value whenever status is empty.
template <FixedName Name, uint16_t... Codes>
struct ApiErrorEnum {
  static constexpr std::string_view type_name = Name.view();
  static constexpr std::array<uint16_t, sizeof...(Codes)> status_variants{Codes...};

  // A status variant (its code), or none for UnknownValue.
  std::optional<uint16_t> status;
  // Copies of the error share one immutable value, and a shared_ptr can be held while the JSON
  // type is incomplete.
  std::shared_ptr<const nlohmann::json> unknown_value;

  bool is_unknown_value() const { return !status; }

  // "Status404" or "UnknownValue(<value>)".
  std::string debug() const {
    if (status) return "Status" + std::to_string(*status);
    return "UnknownValue(" + debug_json(*unknown_value) + ")";
  }

  // "tuple variant GetNewsPostError::Status404".
  static std::string variant_description(uint16_t code) {
    return "tuple variant " + std::string(type_name) + "::Status" + std::to_string(code);
  }

  // An empty array is the first status variant; every other value is UnknownValue.
  // A body that is not one JSON value gives nothing.
  static std::optional<ApiErrorEnum> parse(std::string_view body) {
    auto value = read_error_body_value(body);
    if (!value) return std::nullopt;
    ApiErrorEnum out;
    // Without codes there is no first variant to index, so the test is left out and "[]" read as
    // MeError becomes UnknownValue([]).
    if constexpr (sizeof...(Codes) > 0) {
      if (is_empty_array(*value)) {
        // The HTTP status is not consulted: "[]" read as SendFeedbackError gives Status400
        // whatever the answer's status was, so the order of the codes in the table matters.
        out.status = status_variants[0];
        return out;
      }
    }
    out.unknown_value = std::move(value);
    return out;
  }

 private:
  static bool is_empty_array(const nlohmann::json& value);
};

// Must be declared ahead of the member below: the call there depends on no template parameter, so
// the name is looked up where the template is defined.
bool json_is_empty_array(const nlohmann::json& value);

template <FixedName Name, uint16_t... Codes>
bool ApiErrorEnum<Name, Codes...>::is_empty_array(const nlohmann::json& value) {
  return json_is_empty_array(value);
}

// Operation name, error type, declared statuses; auth_logout stands apart because its
// caller handles the failure itself (no conversion into a command failure).
#define QUORVEL_REST_OPERATIONS(X)     \
  QUORVEL_REST_CONVERTED_OPERATIONS(X) \
  X(auth_logout, LogoutError, 401)

// X receives the operation, its type and the codes, if there are some, so X must be variadic.
// conversions.hpp expands this list too, which means a new row gains both a parse function and a
// conversion.
#define QUORVEL_REST_CONVERTED_OPERATIONS(X)                                 \
  X(available_games, AvailableGamesError)                                    \
  X(available_versions, AvailableVersionsError)                              \
  X(version_history, VersionHistoryError, 403, 404)                          \
  X(authorize_launch, AuthorizeLaunchError, 403, 404)                        \
  X(get_manifest, GetManifestError, 403, 404)                                \
  X(download_file_by_path, DownloadFileByPathError, 400, 403, 404)           \
  X(my_playtime, MyPlaytimeError)                                            \
  X(start_session, StartSessionError, 400)                                   \
  X(heartbeat, HeartbeatError, 404)                                          \
  X(stop_session, StopSessionError, 404)                                     \
  X(me, MeError)                                                             \
  X(list_my_feedback, ListMyFeedbackError)                                   \
  X(send_feedback, SendFeedbackError, 400, 403, 404, 429)                    \
  X(get_my_feedback, GetMyFeedbackError, 404)                                \
  X(answer_team, AnswerTeamError, 400, 404, 429)                             \
  X(mark_my_feedback_read, MarkMyFeedbackReadError, 404)                     \
  X(list_notifications, ListNotificationsError, 400)                         \
  X(count_unread_notifications, CountUnreadNotificationsError)               \
  X(mark_notification_read, MarkNotificationReadError, 404)                  \
  X(mark_notifications_read, MarkNotificationsReadError, 400)                \
  X(list_player_polls, ListPlayerPollsError, 403, 404)                       \
  X(answer_player_poll, AnswerPlayerPollError, 400, 403, 404, 409)           \
  X(dismiss_player_poll, DismissPlayerPollError, 403, 404)                   \
  X(get_roadmap, GetRoadmapError, 404)                                       \
  X(get_game_news, GetGameNewsError, 400, 404)                               \
  X(get_news_post, GetNewsPostError, 404)                                    \
  X(get_forum, GetForumError, 404)                                           \
  X(get_forum_category, GetForumCategoryError, 400, 404)                     \
  X(get_forum_me, GetForumMeError, 404)                                      \
  X(get_community_thread, GetCommunityThreadError, 404)                      \
  X(create_forum_thread, CreateForumThreadError, 400, 403, 404, 429)         \
  X(update_forum_thread, UpdateForumThreadError, 400, 403, 404, 409)         \
  X(delete_forum_thread, DeleteForumThreadError, 403, 404)                   \
  X(reply_to_forum_thread, ReplyToForumThreadError, 400, 403, 404, 409, 429) \
  X(update_forum_reply, UpdateForumReplyError, 400, 403, 404, 409)           \
  X(delete_forum_reply, DeleteForumReplyError, 403, 404)                     \
  X(vote_for_idea, VoteForIdeaError, 400, 403, 404, 409)                     \
  X(withdraw_vote, WithdrawVoteError, 400, 403, 404, 409)                    \
  X(report_forum_post, ReportForumPostError, 400, 403, 404, 429)

// The row for me becomes the type MeError and the function parse_me_error, with "MeError" as
// type_name. __VA_OPT__ supplies the comma before the codes only when the row has them.
#define QUORVEL_DECLARE_ERROR_TYPE(op, Type, ...)                         \
  using Type = ApiErrorEnum<FixedName(#Type) __VA_OPT__(, ) __VA_ARGS__>; \
  inline std::optional<Type> parse_##op##_error(std::string_view body) { return Type::parse(body); }
QUORVEL_REST_OPERATIONS(QUORVEL_DECLARE_ERROR_TYPE)
#undef QUORVEL_DECLARE_ERROR_TYPE

}  // namespace quorvel::api::rest

/*
 * Holds the fixed table of commands the page can call, each with its name and the keys and kinds
 * of its arguments. The small ArgSpec arrays come first, and commands with the same argument shape
 * share one. Callers either take the whole table through command_signatures or look up one entry
 * by exact name with find_command. Everything is constexpr data with static storage, so the spans
 * and pointers handed out stay valid for the whole run and need no locking.
 */
#include "ipc/commands.hpp"

#include <array>

namespace quorvel::ipc {

namespace {

using K = ArgKind;

// C++ has no zero-length arrays, so this holds one dummy entry that none() never exposes.
constexpr ArgSpec kNone[] = {{"", K::Text}};  // placeholder for an empty span's storage
// K::Path rather than K::Text, so that text containing a NUL is refused during decoding.
constexpr ArgSpec kPath[] = {{"path", K::Path}};
// onProgress must be sent as a channel string; a missing key fails the call like any other
// required argument.
constexpr ArgSpec kInstall[] = {{"gameId", K::Int64},
                                {"versionSlug", K::Text},
                                {"versionName", K::Text},
                                {"onProgress", K::Channel}};
// The page may omit the key or send null; both decode to an empty optional.
constexpr ArgSpec kChannelOpt[] = {{"channel", K::OptionalText}};
constexpr ArgSpec kHistory[] = {{"gameId", K::Int64}, {"channel", K::OptionalText}};
constexpr ArgSpec kVersionSlug[] = {{"versionSlug", K::Text}};
constexpr ArgSpec kGameId[] = {{"gameId", K::Int64}};
constexpr ArgSpec kGameSlug[] = {{"gameSlug", K::Text}};
// Decoding checks only types here: any string passes as category or sort, and a negative page or
// size passes too. A number beyond 32 bits, such as 3000000000, is refused.
constexpr ArgSpec kForumCategory[] = {{"gameSlug", K::Text},
                                      {"category", K::Text},
                                      {"sort", K::Text},
                                      {"page", K::Int32},
                                      {"size", K::Int32}};
constexpr ArgSpec kForumThread[] = {{"gameSlug", K::Text}, {"threadId", K::Int64}, {"page", K::Int32}};
constexpr ArgSpec kCreateThread[] = {{"gameSlug", K::Text},
                                     {"category", K::Text},
                                     {"title", K::Text},
                                     {"body", K::Text}};
constexpr ArgSpec kUpdateThread[] = {{"gameSlug", K::Text},
                                     {"threadId", K::Int64},
                                     {"title", K::Text},
                                     {"body", K::Text}};
constexpr ArgSpec kThread[] = {{"gameSlug", K::Text}, {"threadId", K::Int64}};
constexpr ArgSpec kReply[] = {{"gameSlug", K::Text}, {"threadId", K::Int64}, {"body", K::Text}};
constexpr ArgSpec kUpdateReply[] = {{"gameSlug", K::Text},
                                    {"threadId", K::Int64},
                                    {"replyId", K::Int64},
                                    {"body", K::Text}};
constexpr ArgSpec kDeleteReply[] = {{"gameSlug", K::Text}, {"threadId", K::Int64}, {"replyId", K::Int64}};
constexpr ArgSpec kVote[] = {{"gameSlug", K::Text}, {"threadId", K::Int64}, {"voted", K::Bool}};
// Both ids are optional to the decoder, which accepts a report with either, both or neither. The
// reason is required and must match a known name.
constexpr ArgSpec kReport[] = {{"gameSlug", K::Text},
                               {"threadId", K::OptionalInt64},
                               {"replyId", K::OptionalInt64},
                               {"reason", K::Reason},
                               {"comment", K::OptionalText}};
constexpr ArgSpec kFeedbackId[] = {{"feedbackId", K::Int64}};
constexpr ArgSpec kSendFeedback[] = {{"gameId", K::Int64}, {"text", K::Text}};
constexpr ArgSpec kAnswerFeedback[] = {{"feedbackId", K::Int64}, {"body", K::Text}};
constexpr ArgSpec kPage[] = {{"page", K::Int32}, {"size", K::Int32}};
constexpr ArgSpec kNotificationId[] = {{"notificationId", K::Int64}};
// kinds must be present, though an empty array is accepted; one unknown kind name fails the whole
// call. Only gameId may be left out.
constexpr ArgSpec kMarkRead[] = {{"gameId", K::OptionalInt64}, {"kinds", K::NotificationKinds}};
// options takes any number of strings, including none, but a single non-string element refuses the
// list.
constexpr ArgSpec kAnswerPoll[] = {{"gameId", K::Int64},
                                   {"pollKey", K::Text},
                                   {"options", K::TextList},
                                   {"comment", K::OptionalText}};
constexpr ArgSpec kPoll[] = {{"gameId", K::Int64}, {"pollKey", K::Text}};
constexpr ArgSpec kNews[] = {{"gameSlug", K::Text}, {"page", K::Int32}, {"size", K::Int32}};
constexpr ArgSpec kNewsPost[] = {{"gameSlug", K::Text}, {"postSlug", K::Text}};

// The length of 0 is what makes a command argument-free; passing kNone directly would declare one
// argument with an empty key.
constexpr std::span<const ArgSpec> none() { return std::span<const ArgSpec>(kNone, 0); }

// Names must be unique, since find_command stops at the first match and a later duplicate could
// not be reached. The array's size is deduced from the entries.
constexpr std::array kCommands = {
    CommandSignature{"app_website_url", none(), true, false},
    CommandSignature{"app_update_context", none()},
    CommandSignature{"app_quit", none(), false, true},
    CommandSignature{"api_get_download_dir", none()},
    CommandSignature{"api_set_download_dir", kPath},
    CommandSignature{"api_install_version", kInstall},
    CommandSignature{"api_get_installed_versions", none()},
    CommandSignature{"api_login_browser", none(), false, true},
    CommandSignature{"api_get_current_user", none()},
    CommandSignature{"api_check_session", none()},
    CommandSignature{"api_logout", none()},
    CommandSignature{"api_get_games", none()},
    CommandSignature{"api_get_game_versions", kChannelOpt},
    CommandSignature{"api_get_version_history", kHistory},
    CommandSignature{"api_get_available_channels", none()},
    CommandSignature{"api_get_manifest", kVersionSlug},
    CommandSignature{"api_launch_game", kGameId},
    CommandSignature{"api_get_forum", kGameSlug},
    CommandSignature{"api_get_forum_category", kForumCategory},
    CommandSignature{"api_get_forum_thread", kForumThread},
    CommandSignature{"api_get_forum_me", kGameSlug},
    CommandSignature{"api_create_forum_thread", kCreateThread},
    CommandSignature{"api_update_forum_thread", kUpdateThread},
    CommandSignature{"api_delete_forum_thread", kThread},
    CommandSignature{"api_reply_to_forum_thread", kReply},
    CommandSignature{"api_update_forum_reply", kUpdateReply},
    CommandSignature{"api_delete_forum_reply", kDeleteReply},
    CommandSignature{"api_vote_on_idea", kVote},
    CommandSignature{"api_report_forum_post", kReport},
    CommandSignature{"api_list_my_feedback", none()},
    CommandSignature{"api_get_my_feedback", kFeedbackId},
    CommandSignature{"api_send_feedback", kSendFeedback},
    CommandSignature{"api_answer_feedback", kAnswerFeedback},
    CommandSignature{"api_mark_feedback_read", kFeedbackId},
    CommandSignature{"api_get_notifications", kPage},
    CommandSignature{"api_count_unread_notifications", none()},
    CommandSignature{"api_mark_notification_read", kNotificationId},
    CommandSignature{"api_mark_notifications_read", kMarkRead},
    CommandSignature{"api_get_polls", kGameId},
    CommandSignature{"api_answer_poll", kAnswerPoll},
    CommandSignature{"api_dismiss_poll", kPoll},
    CommandSignature{"api_get_game_news", kNews},
    CommandSignature{"api_get_news_post", kNewsPost},
    CommandSignature{"api_get_roadmap", kGameSlug},
};
// Adding or removing an entry stops the build until this count is changed with it.
static_assert(kCommands.size() == 44);

}  // namespace

// The view keeps the table's order and owns nothing.
std::span<const CommandSignature> command_signatures() { return kCommands; }

// A linear, case-sensitive scan; the result points into the table, or is null for an unknown name,
// so callers must test it.
const CommandSignature* find_command(std::string_view name) {
  // The bounds are the shortest and longest names listed, "app_quit" with 8 characters and
  // "api_count_unread_notifications" with 30. A new name outside them needs the bounds widened, or
  // it would be in the table yet never found.
  if (name.size() < 8 || name.size() > 30) return nullptr;
  for (const CommandSignature& command : kCommands) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

}  // namespace quorvel::ipc

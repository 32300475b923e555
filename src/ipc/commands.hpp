#pragma once
// The system's 44 commands: each name with its arguments in decoding order (taken from the
// owning subsystem's argument struct), whether it runs in place, and whether it receives the
// application handle. The table stands here whole, so a name and its keys are known even
// where the subsystem that answers it is not built.
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "community/command_args.hpp"
#include "games/command_args.hpp"
#include "ipc/arg_fields.hpp"
#include "ipc/arguments.hpp"
#include "ipc/local_args.hpp"

namespace quorvel::ipc {

struct CommandSignature {
  std::string_view name;
  std::span<const ArgSpec> args;
  bool in_place = false;  // answered on the delivering thread
  bool with_app = false;  // receives the application handle before the state
};

namespace detail {

template <CommandArgs Args = NoArgs>
constexpr CommandSignature command(std::string_view name, bool in_place = false, bool with_app = false) {
  return {name, arg_specs<Args>, in_place, with_app};
}

namespace g = games;
namespace c = community;

inline constexpr std::array kCommands = {
    command("app_website_url", true, false),
    command("app_update_context"),
    command("app_quit", false, true),
    command("api_get_download_dir"),
    command<SetDownloadDirArgs>("api_set_download_dir"),
    command<g::InstallVersionArgs>("api_install_version"),
    command("api_get_installed_versions"),
    command("api_login_browser", false, true),
    command("api_get_current_user"),
    command("api_check_session"),
    command("api_logout"),
    command("api_get_games"),
    command<g::GetGameVersionsArgs>("api_get_game_versions"),
    command<g::GetVersionHistoryArgs>("api_get_version_history"),
    command("api_get_available_channels"),
    command<g::GetManifestArgs>("api_get_manifest"),
    command<g::LaunchGameArgs>("api_launch_game"),
    command<c::GetForumArgs>("api_get_forum"),
    command<c::GetForumCategoryArgs>("api_get_forum_category"),
    command<c::GetForumThreadArgs>("api_get_forum_thread"),
    command<c::GetForumMeArgs>("api_get_forum_me"),
    command<c::CreateForumThreadArgs>("api_create_forum_thread"),
    command<c::UpdateForumThreadArgs>("api_update_forum_thread"),
    command<c::DeleteForumThreadArgs>("api_delete_forum_thread"),
    command<c::ReplyToForumThreadArgs>("api_reply_to_forum_thread"),
    command<c::UpdateForumReplyArgs>("api_update_forum_reply"),
    command<c::DeleteForumReplyArgs>("api_delete_forum_reply"),
    command<c::VoteOnIdeaArgs>("api_vote_on_idea"),
    command<c::ReportForumPostArgs>("api_report_forum_post"),
    command("api_list_my_feedback"),
    command<c::GetMyFeedbackArgs>("api_get_my_feedback"),
    command<c::SendFeedbackArgs>("api_send_feedback"),
    command<c::AnswerFeedbackArgs>("api_answer_feedback"),
    command<c::MarkFeedbackReadArgs>("api_mark_feedback_read"),
    command<c::GetNotificationsArgs>("api_get_notifications"),
    command("api_count_unread_notifications"),
    command<c::MarkNotificationReadArgs>("api_mark_notification_read"),
    command<c::MarkNotificationsReadArgs>("api_mark_notifications_read"),
    command<c::GetPollsArgs>("api_get_polls"),
    command<c::AnswerPollArgs>("api_answer_poll"),
    command<c::DismissPollArgs>("api_dismiss_poll"),
    command<c::GetGameNewsArgs>("api_get_game_news"),
    command<c::GetNewsPostArgs>("api_get_news_post"),
    command<c::GetRoadmapArgs>("api_get_roadmap"),
};
static_assert(kCommands.size() == 44);

}  // namespace detail

constexpr std::span<const CommandSignature> command_signatures() { return detail::kCommands; }

// The command's place in command_signatures(), or its size for a name no command has. Only
// whole, exact, case-sensitive names match; names shorter than 8 or longer than 30 bytes are
// never commands.
constexpr size_t command_index(std::string_view name) {
  if (name.size() < 8 || name.size() > 30) return detail::kCommands.size();
  size_t index = 0;
  while (index < detail::kCommands.size() && detail::kCommands[index].name != name) ++index;
  return index;
}

// Null for a name no command has (see command_index).
constexpr const CommandSignature* find_command(std::string_view name) {
  const size_t index = command_index(name);
  return index < detail::kCommands.size() ? &detail::kCommands[index] : nullptr;
}

}  // namespace quorvel::ipc

/*
 * Builds the table that ties each community command's name to a lambda starting that command. A
 * lambda receives the call, from which it takes the application state, and usually an argument
 * struct whose fields it passes on in the order the command declares them. Strings and lists are
 * moved out of the struct, while numbers, flags and enums are copied. Nothing is checked or
 * defaulted here, so limits and failures are left to the commands and what they call.
 */
#include "community/command_rows.hpp"

#include "community/command_args.hpp"
#include "community/commands.hpp"

namespace quorvel::community {

using ipc::command_row;

// The dispatcher has decoded each command's arguments into its struct; each row creates the
// command's coroutine, which holds its own copies of them.
std::vector<ipc::CommandRow> community_command_rows() {
  using Call = ipc::CommandCall;
  // A fresh table is built on every call, and push_back does not notice a name that is already in
  // it.
  std::vector<ipc::CommandRow> rows;
  // Each field is moved at most once, so the unspecified order in which C++ evaluates the
  // arguments does not matter. Page and size are passed on as received, with no clamping.
  rows.push_back(command_row("api_get_game_news", [](Call& c, GetGameNewsArgs a) {
    return api_get_game_news(c.state(), std::move(a.game_slug), a.page, a.size);
  }));
  rows.push_back(command_row("api_get_news_post", [](Call& c, GetNewsPostArgs a) {
    return api_get_news_post(c.state(), std::move(a.game_slug), std::move(a.post_slug));
  }));
  rows.push_back(command_row("api_get_roadmap", [](Call& c, GetRoadmapArgs a) {
    return api_get_roadmap(c.state(), std::move(a.game_slug));
  }));
  rows.push_back(command_row("api_get_forum", [](Call& c, GetForumArgs a) {
    return api_get_forum(c.state(), std::move(a.game_slug));
  }));
  // Three neighbouring strings share one type, so swapping category and sort here would still
  // compile. Keep the order of the declaration in commands.hpp.
  rows.push_back(command_row("api_get_forum_category", [](Call& c, GetForumCategoryArgs a) {
    return api_get_forum_category(c.state(), std::move(a.game_slug), std::move(a.category), std::move(a.sort),
                                  a.page, a.size);
  }));
  rows.push_back(command_row("api_get_forum_thread", [](Call& c, GetForumThreadArgs a) {
    return api_get_forum_thread(c.state(), std::move(a.game_slug), a.thread_id, a.page);
  }));
  rows.push_back(command_row("api_get_forum_me", [](Call& c, GetForumMeArgs a) {
    return api_get_forum_me(c.state(), std::move(a.game_slug));
  }));
  // All four arguments are strings, so only their order tells the title from the body.
  rows.push_back(command_row("api_create_forum_thread", [](Call& c, CreateForumThreadArgs a) {
    return api_create_forum_thread(c.state(), std::move(a.game_slug), std::move(a.category),
                                   std::move(a.title), std::move(a.body));
  }));
  rows.push_back(command_row("api_update_forum_thread", [](Call& c, UpdateForumThreadArgs a) {
    return api_update_forum_thread(c.state(), std::move(a.game_slug), a.thread_id, std::move(a.title),
                                   std::move(a.body));
  }));
  rows.push_back(command_row("api_delete_forum_thread", [](Call& c, DeleteForumThreadArgs a) {
    return api_delete_forum_thread(c.state(), std::move(a.game_slug), a.thread_id);
  }));
  rows.push_back(command_row("api_reply_to_forum_thread", [](Call& c, ReplyToForumThreadArgs a) {
    return api_reply_to_forum_thread(c.state(), std::move(a.game_slug), a.thread_id, std::move(a.body));
  }));
  // The thread id comes before the reply id. Both are int64_t, and the compiler would accept them
  // reversed.
  rows.push_back(command_row("api_update_forum_reply", [](Call& c, UpdateForumReplyArgs a) {
    return api_update_forum_reply(c.state(), std::move(a.game_slug), a.thread_id, a.reply_id,
                                  std::move(a.body));
  }));
  rows.push_back(command_row("api_delete_forum_reply", [](Call& c, DeleteForumReplyArgs a) {
    return api_delete_forum_reply(c.state(), std::move(a.game_slug), a.thread_id, a.reply_id);
  }));
  rows.push_back(command_row("api_vote_on_idea", [](Call& c, VoteOnIdeaArgs a) {
    return api_vote_on_idea(c.state(), std::move(a.game_slug), a.thread_id, a.voted);
  }));
  // Both ids are optional and keep their emptiness on the way through. This row does not demand
  // that either one is set.
  rows.push_back(command_row("api_report_forum_post", [](Call& c, ReportForumPostArgs a) {
    return api_report_forum_post(c.state(), std::move(a.game_slug), a.thread_id, a.reply_id, a.reason,
                                 std::move(a.comment));
  }));
  // Polls identify the game by its numeric id, unlike the news and forum rows above, which use the
  // slug.
  rows.push_back(command_row("api_get_polls",
                             [](Call& c, GetPollsArgs a) { return api_get_polls(c.state(), a.game_id); }));
  // The options travel as a whole list, so an empty one reaches the command as an empty one.
  rows.push_back(command_row("api_answer_poll", [](Call& c, AnswerPollArgs a) {
    return api_answer_poll(c.state(), a.game_id, std::move(a.poll_key), std::move(a.options),
                           std::move(a.comment));
  }));
  rows.push_back(command_row("api_dismiss_poll", [](Call& c, DismissPollArgs a) {
    return api_dismiss_poll(c.state(), a.game_id, std::move(a.poll_key));
  }));
  // A command without arguments has a lambda that takes the call alone, and no argument struct.
  rows.push_back(
      command_row("api_list_my_feedback", [](Call& c) { return api_list_my_feedback(c.state()); }));
  rows.push_back(command_row("api_get_my_feedback", [](Call& c, GetMyFeedbackArgs a) {
    return api_get_my_feedback(c.state(), a.feedback_id);
  }));
  rows.push_back(command_row("api_send_feedback", [](Call& c, SendFeedbackArgs a) {
    return api_send_feedback(c.state(), a.game_id, std::move(a.text));
  }));
  rows.push_back(command_row("api_answer_feedback", [](Call& c, AnswerFeedbackArgs a) {
    return api_answer_feedback(c.state(), a.feedback_id, std::move(a.body));
  }));
  rows.push_back(command_row("api_mark_feedback_read", [](Call& c, MarkFeedbackReadArgs a) {
    return api_mark_feedback_read(c.state(), a.feedback_id);
  }));
  rows.push_back(command_row("api_get_notifications", [](Call& c, GetNotificationsArgs a) {
    return api_get_notifications(c.state(), a.page, a.size);
  }));
  rows.push_back(command_row("api_count_unread_notifications",
                             [](Call& c) { return api_count_unread_notifications(c.state()); }));
  // This name and the next row's differ only by an "s": this one takes a single id, the next a
  // game and kinds.
  rows.push_back(command_row("api_mark_notification_read", [](Call& c, MarkNotificationReadArgs a) {
    return api_mark_notification_read(c.state(), a.notification_id);
  }));
  // An absent game id stays absent and an empty list of kinds stays empty. Neither is replaced by
  // a default here.
  rows.push_back(command_row("api_mark_notifications_read", [](Call& c, MarkNotificationsReadArgs a) {
    return api_mark_notifications_read(c.state(), a.game_id, std::move(a.kinds));
  }));
  return rows;
}

}  // namespace quorvel::community

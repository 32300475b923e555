#include "community/command_rows.hpp"

#include "community/commands.hpp"

namespace quorvel::community {

namespace {

using Kinds = std::vector<api::records::NotificationKind>;

// The dispatcher has decoded the arguments by the command's signature; each row reads them
// by key and creates the command's coroutine, which holds its own copies of them.
template <class Start>
ipc::CommandRow row(std::string_view name, Start start) {
  return {name, ipc::AsyncHandler(start)};
}

}  // namespace

std::vector<ipc::CommandRow> community_command_rows() {
  using Call = ipc::CommandCall;
  std::vector<ipc::CommandRow> rows;
  rows.push_back(row("api_get_game_news", [](Call& c) {
    return api_get_game_news(c.state(), c.text("gameSlug"), c.int32("page"), c.int32("size"));
  }));
  rows.push_back(row("api_get_news_post", [](Call& c) {
    return api_get_news_post(c.state(), c.text("gameSlug"), c.text("postSlug"));
  }));
  rows.push_back(row("api_get_roadmap", [](Call& c) { return api_get_roadmap(c.state(), c.text("gameSlug")); }));
  rows.push_back(row("api_get_forum", [](Call& c) { return api_get_forum(c.state(), c.text("gameSlug")); }));
  rows.push_back(row("api_get_forum_category", [](Call& c) {
    return api_get_forum_category(c.state(), c.text("gameSlug"), c.text("category"), c.text("sort"), c.int32("page"),
                                  c.int32("size"));
  }));
  rows.push_back(row("api_get_forum_thread", [](Call& c) {
    return api_get_forum_thread(c.state(), c.text("gameSlug"), c.int64("threadId"), c.int32("page"));
  }));
  rows.push_back(row("api_get_forum_me", [](Call& c) { return api_get_forum_me(c.state(), c.text("gameSlug")); }));
  rows.push_back(row("api_create_forum_thread", [](Call& c) {
    return api_create_forum_thread(c.state(), c.text("gameSlug"), c.text("category"), c.text("title"), c.text("body"));
  }));
  rows.push_back(row("api_update_forum_thread", [](Call& c) {
    return api_update_forum_thread(c.state(), c.text("gameSlug"), c.int64("threadId"), c.text("title"),
                                   c.text("body"));
  }));
  rows.push_back(row("api_delete_forum_thread", [](Call& c) {
    return api_delete_forum_thread(c.state(), c.text("gameSlug"), c.int64("threadId"));
  }));
  rows.push_back(row("api_reply_to_forum_thread", [](Call& c) {
    return api_reply_to_forum_thread(c.state(), c.text("gameSlug"), c.int64("threadId"), c.text("body"));
  }));
  rows.push_back(row("api_update_forum_reply", [](Call& c) {
    return api_update_forum_reply(c.state(), c.text("gameSlug"), c.int64("threadId"), c.int64("replyId"),
                                  c.text("body"));
  }));
  rows.push_back(row("api_delete_forum_reply", [](Call& c) {
    return api_delete_forum_reply(c.state(), c.text("gameSlug"), c.int64("threadId"), c.int64("replyId"));
  }));
  rows.push_back(row("api_vote_on_idea", [](Call& c) {
    return api_vote_on_idea(c.state(), c.text("gameSlug"), c.int64("threadId"), c.boolean("voted"));
  }));
  rows.push_back(row("api_report_forum_post", [](Call& c) {
    return api_report_forum_post(c.state(), c.text("gameSlug"), c.optional_int64("threadId"),
                                 c.optional_int64("replyId"), c.get<api::records::Reason>("reason"),
                                 c.optional_text("comment"));
  }));
  rows.push_back(row("api_get_polls", [](Call& c) { return api_get_polls(c.state(), c.int64("gameId")); }));
  rows.push_back(row("api_answer_poll", [](Call& c) {
    return api_answer_poll(c.state(), c.int64("gameId"), c.text("pollKey"), c.get<std::vector<std::string>>("options"),
                           c.optional_text("comment"));
  }));
  rows.push_back(row("api_dismiss_poll", [](Call& c) {
    return api_dismiss_poll(c.state(), c.int64("gameId"), c.text("pollKey"));
  }));
  rows.push_back(row("api_list_my_feedback", [](Call& c) { return api_list_my_feedback(c.state()); }));
  rows.push_back(row("api_get_my_feedback", [](Call& c) { return api_get_my_feedback(c.state(), c.int64("feedbackId")); }));
  rows.push_back(row("api_send_feedback", [](Call& c) {
    return api_send_feedback(c.state(), c.int64("gameId"), c.text("text"));
  }));
  rows.push_back(row("api_answer_feedback", [](Call& c) {
    return api_answer_feedback(c.state(), c.int64("feedbackId"), c.text("body"));
  }));
  rows.push_back(row("api_mark_feedback_read", [](Call& c) {
    return api_mark_feedback_read(c.state(), c.int64("feedbackId"));
  }));
  rows.push_back(row("api_get_notifications", [](Call& c) {
    return api_get_notifications(c.state(), c.int32("page"), c.int32("size"));
  }));
  rows.push_back(row("api_count_unread_notifications", [](Call& c) { return api_count_unread_notifications(c.state()); }));
  rows.push_back(row("api_mark_notification_read", [](Call& c) {
    return api_mark_notification_read(c.state(), c.int64("notificationId"));
  }));
  rows.push_back(row("api_mark_notifications_read", [](Call& c) {
    return api_mark_notifications_read(c.state(), c.optional_int64("gameId"), c.get<Kinds>("kinds"));
  }));
  return rows;
}

}  // namespace quorvel::community

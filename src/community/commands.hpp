#pragma once
// The 27 community commands. Each takes the application state and its decoded arguments
// and answers the JSON text of its result or the one text the web UI shows.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "api/records/enums.hpp"
#include "app/app_state.hpp"
#include "community/command_frame.hpp"

namespace quorvel::community {

using Command = boost::asio::awaitable<CommandResult>;

// Public pages: sent without the player's token; failures through public_error_text.
Command api_get_game_news(app::AppState& state, std::string game_slug, int32_t page, int32_t size);
Command api_get_news_post(app::AppState& state, std::string game_slug, std::string post_slug);
Command api_get_roadmap(app::AppState& state, std::string game_slug);
Command api_get_forum(app::AppState& state, std::string game_slug);
Command api_get_forum_category(app::AppState& state, std::string game_slug, std::string category,
                               std::string sort, int32_t page, int32_t size);

// Forum with the player's token; failures through forum_error_text.
Command api_get_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id, int32_t page);
Command api_get_forum_me(app::AppState& state, std::string game_slug);
Command api_create_forum_thread(app::AppState& state, std::string game_slug, std::string category,
                                std::string title, std::string body);
Command api_update_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id,
                                std::string title, std::string body);
Command api_delete_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id);
Command api_reply_to_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id,
                                  std::string body);
Command api_update_forum_reply(app::AppState& state, std::string game_slug, int64_t thread_id,
                               int64_t reply_id, std::string body);
Command api_delete_forum_reply(app::AppState& state, std::string game_slug, int64_t thread_id,
                               int64_t reply_id);
Command api_vote_on_idea(app::AppState& state, std::string game_slug, int64_t thread_id, bool voted);
Command api_report_forum_post(app::AppState& state, std::string game_slug, std::optional<int64_t> thread_id,
                              std::optional<int64_t> reply_id, api::records::Reason reason,
                              std::optional<std::string> comment);

// Polls; failures through poll_error_text. Each names the installed version when there is one.
Command api_get_polls(app::AppState& state, int64_t game_id);
Command api_answer_poll(app::AppState& state, int64_t game_id, std::string poll_key,
                        std::vector<std::string> options, std::optional<std::string> comment);
Command api_dismiss_poll(app::AppState& state, int64_t game_id, std::string poll_key);

// Feedback; failures through feedback_error_text, except the list (api_error_text).
Command api_list_my_feedback(app::AppState& state);
Command api_get_my_feedback(app::AppState& state, int64_t feedback_id);
Command api_send_feedback(app::AppState& state, int64_t game_id, std::string text);
Command api_answer_feedback(app::AppState& state, int64_t feedback_id, std::string body);
Command api_mark_feedback_read(app::AppState& state, int64_t feedback_id);

// Notifications; failures through api_error_text.
Command api_get_notifications(app::AppState& state, int32_t page, int32_t size);
Command api_count_unread_notifications(app::AppState& state);
Command api_mark_notification_read(app::AppState& state, int64_t notification_id);
Command api_mark_notifications_read(app::AppState& state, std::optional<int64_t> game_id,
                                    std::vector<api::records::NotificationKind> kinds);

// A comment that is absent or holds only (Unicode) white space counts as none; any other
// is kept unchanged, its white space included.
std::optional<std::string> meaningful_comment(std::optional<std::string> comment);

}  // namespace quorvel::community

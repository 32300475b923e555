// The player's notifications behind the bell.
#include "api/operations/notifications.hpp"
#include "community/commands.hpp"
#include "community/notification_conversions.hpp"

namespace quorvel::community {

namespace ops = api::operations;
using api::Configuration;
using api::rest::api_error_text;

// page and size serve twice: they go into the request and stand in for values the answer lacks.
// The lambdas can capture by reference because the parameters live in this coroutine's frame,
// which stays alive until the awaited run_command is done.
Command api_get_notifications(app::AppState& state, int32_t page, int32_t size) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, api_error_text,
      [&](Configuration config) { return ops::list_notifications(std::move(config), page, size); },
      [&](api::records::NotificationPageResponse answer) {
        return notification_page_from_response(std::move(answer), page, size);
      });
}

// The answer is cut down to the bare number, and an absent unread counts as 0.
Command api_count_unread_notifications(app::AppState& state) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, api_error_text,
      [&](Configuration config) { return ops::count_unread_notifications(std::move(config)); },
      [](api::records::UnreadNotificationsResponse answer) { return taken_or(answer.unread, int64_t{0}); });
}

// No converter is passed, so this command has no answer record to turn into a view.
Command api_mark_notification_read(app::AppState& state, int64_t notification_id) {
  co_return co_await run_command(state, ConfigKind::Bearer, api_error_text, [&](Configuration config) {
    return ops::mark_notification_read(std::move(config), notification_id);
  });
}

// An empty game_id and an empty kinds list are handed on as they are, with no check here.
Command api_mark_notifications_read(app::AppState& state, std::optional<int64_t> game_id,
                                    std::vector<api::records::NotificationKind> kinds) {
  co_return co_await run_command(state, ConfigKind::Bearer, api_error_text, [&](Configuration config) {
    return ops::mark_notifications_read(std::move(config), game_id, kinds);
  });
}

}  // namespace quorvel::community

/*
 * Declares the calls that page through, count and mark a user's notifications.
 */
#pragma once
// REST operations of the group "notifications".
#include "api/operations/call.hpp"
#include "api/records/notifications.hpp"

namespace quorvel::api::operations {

Call<NotificationPageResponse, rest::ListNotificationsError> list_notifications(Configuration config,
                                                                                int32_t page, int32_t size);
// Fetches the count on its own, so a caller need not load a page to get it.
Call<UnreadNotificationsResponse, rest::CountUnreadNotificationsError> count_unread_notifications(
    Configuration config);
Call<void, rest::MarkNotificationReadError> mark_notification_read(Configuration config,
                                                                   int64_t notification_id);
// The two filters are independent: either, both or neither may be set.
Call<void, rest::MarkNotificationsReadError> mark_notifications_read(
    Configuration config, std::optional<int64_t> game_id, std::optional<std::vector<NotificationKind>> kinds);

}  // namespace quorvel::api::operations

/*
 * Lists a user's notifications, counts the unread ones and marks them as read, either one by id or
 * a group chosen by filters. The group call builds its query in two steps because its filters
 * include a list, while the other calls pass their arguments straight through.
 */
#include "api/operations/notifications.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::ListNotificationsError, NotificationPageResponse> kListNotifications{
    "GET", "/api/users/me/notifications", rest::Auth::Bearer};
constexpr rest::Operation<rest::CountUnreadNotificationsError, UnreadNotificationsResponse>
    kCountUnreadNotifications{"GET", "/api/users/me/notifications/unread", rest::Auth::Bearer};
// This route names one notification, while the constant below ends in /read without an id and
// takes its selection from the query.
constexpr rest::Operation<rest::MarkNotificationReadError, rest::NoAnswer> kMarkNotificationRead{
    "POST", "/api/users/me/notifications/{notificationId}/read", rest::Auth::Bearer};
constexpr rest::Operation<rest::MarkNotificationsReadError, rest::NoAnswer> kMarkNotificationsRead{
    "POST", "/api/users/me/notifications/read", rest::Auth::Bearer};

}  // namespace

Call<NotificationPageResponse, rest::ListNotificationsError> list_notifications(Configuration config,
                                                                                int32_t page, int32_t size) {
  // Page and size are plain integers here, so both are added to the query on every call; no
  // default is filled in.
  return rest::execute(kListNotifications, std::move(config), {},
                       rest::QueryPairs().add("page", page).add("size", size));
}

Call<UnreadNotificationsResponse, rest::CountUnreadNotificationsError> count_unread_notifications(
    Configuration config) {
  return rest::execute(kCountUnreadNotifications, std::move(config), {});
}

Call<void, rest::MarkNotificationReadError> mark_notification_read(Configuration config,
                                                                   int64_t notification_id) {
  return rest::execute(kMarkNotificationRead, std::move(config),
                       {rest::encode_path_segment(notification_id)});
}

Call<void, rest::MarkNotificationsReadError> mark_notifications_read(
    Configuration config, std::optional<int64_t> game_id,
    std::optional<std::vector<NotificationKind>> kinds) {
  // Kept in a named variable so that the kinds can still be added before the query is moved into
  // the request.
  rest::QueryPairs query = rest::QueryPairs().add("gameId", game_id);
  // An unset list skips this step, while a list that is set but empty still enters it with no
  // names. The enum values are turned into names first, because the query carries text.
  if (kinds) rest::kind_query_pairs(query, rest::notification_kind_names(*kinds));
  return rest::execute(kMarkNotificationsRead, std::move(config), {}, std::move(query));
}

}  // namespace quorvel::api::operations

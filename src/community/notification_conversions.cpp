/*
 * Checks a server notification for its required parts and then moves it into the record the UI
 * gets. The table fixes which parts are required and in which order they are reported. A page runs
 * its entries through the same single-record conversion, so one broken entry fails the whole page.
 */
#include "community/notification_conversions.hpp"

#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// The three parts of the game share one phrase.
constexpr RequiredField<NotificationResponse> kNotificationRequired[] = {
    required<&NotificationResponse::id>("its id"),
    required<&NotificationResponse::kind>("its kind"),
    required<&NotificationResponse::game_id>("its game"),
    required<&NotificationResponse::game_slug>("its game"),
    required<&NotificationResponse::game_name>("its game"),
    required<&NotificationResponse::text>("its text"),
    required<&NotificationResponse::updated_at>("its time"),
};

}  // namespace

// If both game_slug and text are absent, the message is "Notification response is missing its
// game", because game_slug stands first in the table.
Converted<NotificationView> notification_from_response(NotificationResponse r) {
  if (auto missing = first_missing(r, "Notification response is missing ", kNotificationRequired)) {
    return std::unexpected(*missing);
  }
  // The dereferences rely on the check above, so a member read with * must stay in the table.
  // Designated initialisers have to follow the member order of NotificationView.
  return NotificationView{.id = *r.id,
                          .kind = *r.kind,
                          .game_id = *r.game_id,
                          .game_slug = std::move(*r.game_slug),
                          .game_name = std::move(*r.game_name),
                          .text = std::move(*r.text),
                          .subject_id = taken(r.subject_id),
                          .subject_key = taken(r.subject_key),
                          .count = taken_or(r.count, int32_t{1}),
                          .path = taken(r.path),
                          .read = taken_or(r.read, false),
                          .updated_at = datetime_to_rfc3339(*r.updated_at)};
}

// The page itself has no required part. Asked for page 2 with size 20, an answer lacking both
// still reports 2 and 20, while a missing unread or total becomes 0.
Converted<NotificationPageView> notification_page_from_response(NotificationPageResponse r, int32_t page,
                                                                int32_t size) {
  auto entries = collect_converted(taken_list(r.entries), notification_from_response);
  if (!entries) return std::unexpected(std::move(entries.error()));
  return NotificationPageView{.entries = std::move(*entries),
                              .unread = taken_or(r.unread, int64_t{0}),
                              .page = taken_or(r.page, page),
                              .size = taken_or(r.size, size),
                              .total = taken_or(r.total, int64_t{0})};
}

}  // namespace quorvel::community

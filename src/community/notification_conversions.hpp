#pragma once
// Server notification records into the UI records of the notification bell.
#include "api/records/notifications.hpp"
#include "community/conversion.hpp"
#include "community/poll_views.hpp"

namespace quorvel::community {

// subjectTitle, actorName, detail and createdAt are dropped; the one time kept is updatedAt.
Converted<NotificationView> notification_from_response(api::records::NotificationResponse response);
// A page without page or size takes the values that were asked for.
Converted<NotificationPageView> notification_page_from_response(
    api::records::NotificationPageResponse response, int32_t page, int32_t size);

}  // namespace quorvel::community

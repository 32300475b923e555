#pragma once
// Date-times handed to the web UI: RFC 3339 in the local time of the offset the server sent.
#include <optional>
#include <string>

#include "api/json/date_time.hpp"

namespace quorvel::community {

using api::json::datetime_to_rfc3339;

// A date-time field read as std::optional or Nullable: its text, or none (absent or null).
std::optional<std::string> optional_rfc3339(const auto& field) {
  if (!field.has_value()) return std::nullopt;
  return datetime_to_rfc3339(*field);
}

}  // namespace quorvel::community

#pragma once
// Date-times handed to the web UI: RFC 3339 in the local time of the offset the server sent.
#include <optional>
#include <string>

#include "api/json/date_time.hpp"

namespace quorvel::community {

// "2026-05-01T12:00:00.500+02:00": a fraction of 3, 6 or 9 digits only when it is not zero
// (the fewest that hold it), the offset as sent, UTC as "+00:00" (never "Z"), second 60 kept.
std::string datetime_to_rfc3339(const api::json::DateTime& value);

// A date-time field read as std::optional or Nullable: its text, or none (absent or null).
std::optional<std::string> optional_rfc3339(const auto& field) {
  if (!field.has_value()) return std::nullopt;
  return datetime_to_rfc3339(*field);
}

}  // namespace quorvel::community

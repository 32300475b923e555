#pragma once
// Date-times as the server sends them: RFC 3339 text whose UTC offset is kept, not applied.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::api::json {

struct DateTime {
  int32_t year = 1970;
  uint8_t month = 1;           // 1..12
  uint8_t day = 1;             // 1..31, valid for the month
  uint8_t hour = 0;            // 0..23
  uint8_t minute = 0;          // 0..59
  uint8_t second = 0;          // 0..60; 60 is a leap second
  uint32_t nanosecond = 0;     // 0..999999999
  int32_t offset_seconds = 0;  // local time minus UTC, as sent; |offset| < 24 h

  bool operator==(const DateTime&) const = default;
};

// Reads the relaxed RFC 3339 form: "T", "t" or a blank between date and time, an optional
// fraction (digits past the ninth ignored), then "Z", "UTC" in any case or a numeric offset.
// A failure is one of the parser's fixed texts, e.g. "premature end of input".
std::expected<DateTime, std::string_view> parse_rfc3339(std::string_view text);

// Written back for the web UI: "2026-05-01T12:00:00.500+02:00" - a fraction of 3, 6 or 9
// digits only when it is not zero (the fewest that hold it), the offset as sent, UTC as
// "+00:00" (never "Z"), second 60 kept.
std::string datetime_to_rfc3339(const DateTime& value);

}  // namespace quorvel::api::json

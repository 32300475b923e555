/*
 * Writes a date-time as RFC 3339 text in three steps: date and time, a fraction only when there is
 * one, then the offset. The offset is appended, not applied to the clock fields.
 */
#include "community/datetime.hpp"

#include <cstdio>
#include <cstdlib>

namespace quorvel::community {

std::string datetime_to_rfc3339(const api::json::DateTime& value) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", value.year,
                             unsigned{value.month}, unsigned{value.day}, unsigned{value.hour},
                             unsigned{value.minute}, unsigned{value.second});
  std::string out(buffer, static_cast<std::size_t>(length));

  // The shortest lossless width wins: 120000000 ns gives ".120", 5000 gives ".000005".
  if (const uint32_t ns = value.nanosecond; ns != 0) {
    if (ns % 1'000'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%03u", ns / 1'000'000);
    } else if (ns % 1'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%06u", ns / 1'000);
    } else {
      length = std::snprintf(buffer, sizeof buffer, ".%09u", ns);
    }
    out.append(buffer, static_cast<std::size_t>(length));
  }

  // The sign is printed separately from the magnitude: -12600 becomes "-03:30", and zero "+00:00".
  const int32_t offset = value.offset_seconds;
  const int32_t magnitude = std::abs(offset);
  length = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                         magnitude % 3600 / 60);
  out.append(buffer, static_cast<std::size_t>(length));
  return out;
}

}  // namespace quorvel::community

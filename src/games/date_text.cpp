/*
 * Joins date and time, an optional fraction and the offset, reusing one stack buffer for the
 * pieces. The clock fields are printed as they stand, without shifting them to UTC.
 */
#include "games/date_text.hpp"

#include <cstdio>

namespace quorvel::games {

std::string date_time_text(const api::json::DateTime& v) {
  char buffer[48];
  int n = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", v.year, unsigned{v.month},
                        unsigned{v.day}, unsigned{v.hour}, unsigned{v.minute}, unsigned{v.second});
  std::string out(buffer, static_cast<size_t>(n));
  // The fewest of 3, 6 or 9 digits that hold the fraction exactly.
  const uint32_t ns = v.nanosecond;
  if (ns != 0) {
    // 120'000'000 gives ".120", while 1'500 needs all nine digits: ".000001500".
    const bool millis = ns % 1'000'000 == 0, micros = ns % 1'000 == 0;
    n = millis   ? std::snprintf(buffer, sizeof buffer, ".%03u", ns / 1'000'000)
        : micros ? std::snprintf(buffer, sizeof buffer, ".%06u", ns / 1'000)
                 : std::snprintf(buffer, sizeof buffer, ".%09u", ns);
    out.append(buffer, static_cast<size_t>(n));
  }
  // The sign is split off first, since -1800 / 3600 is 0 and would lose it: -1800 gives "-00:30".
  // Seconds beyond a full minute are dropped.
  const int32_t magnitude = v.offset_seconds < 0 ? -v.offset_seconds : v.offset_seconds;
  n = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", v.offset_seconds < 0 ? '-' : '+', magnitude / 3600,
                    magnitude % 3600 / 60);
  out.append(buffer, static_cast<size_t>(n));
  return out;
}

}  // namespace quorvel::games

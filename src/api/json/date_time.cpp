/*
 * Parses RFC 3339 style text into a DateTime and writes a DateTime back as text. The small readers
 * take a string_view by reference and cut off what they have consumed, so parse_rfc3339 is a fixed
 * sequence of calls on one shrinking view, and the first failure ends it. Syntax comes first; the
 * day of the month, the offset and the UTC instant are checked once the whole text has been read.
 * The parser is more lenient than the writer: it takes blanks between parts and one-digit
 * components, while the writer has one fixed layout.
 */
#include "api/json/date_time.hpp"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace quorvel::api::json {

namespace {

// Errors are returned as views of these literals, which live as long as the program, so a caller
// may keep them.
constexpr std::string_view kOutOfRange = "input is out of range";
constexpr std::string_view kImpossible = "no possible date and time matching input";
constexpr std::string_view kInvalid = "input contains invalid characters";
constexpr std::string_view kTooShort = "premature end of input";
constexpr std::string_view kTooLong = "trailing input";

// The calendar the values must fit, and the instant range their UTC form must fit.
constexpr int64_t kMinYear = -262143;
constexpr int64_t kMaxYear = 262142;

using Fail = std::unexpected<std::string_view>;

bool is_unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

// Length of the white-space character at the start of s, or 0. Only the sequences of the
// white-space code points are recognised, so malformed UTF-8 is never taken for one.
size_t space_length(std::string_view s) {
  if (s.empty()) return 0;
  const auto c0 = static_cast<unsigned char>(s[0]);
  if (c0 < 0x80) return is_unicode_space(c0) ? 1 : 0;
  if ((c0 & 0xE0) == 0xC0 && s.size() >= 2) {
    const uint32_t cp = ((c0 & 0x1Fu) << 6) | (static_cast<unsigned char>(s[1]) & 0x3Fu);
    return (static_cast<unsigned char>(s[1]) & 0xC0) == 0x80 && is_unicode_space(cp) ? 2 : 0;
  }
  if ((c0 & 0xF0) == 0xE0 && s.size() >= 3) {
    const auto c1 = static_cast<unsigned char>(s[1]);
    const auto c2 = static_cast<unsigned char>(s[2]);
    if ((c1 & 0xC0) != 0x80 || (c2 & 0xC0) != 0x80) return 0;
    // Example: E3 80 80 gives 3 << 12 = 0x3000, the ideographic space, and a length of 3.
    const uint32_t cp = ((c0 & 0x0Fu) << 12) | ((c1 & 0x3Fu) << 6) | (c2 & 0x3Fu);
    return is_unicode_space(cp) ? 3 : 0;
  }
  return 0;
}

std::string_view trim_start(std::string_view s) {
  while (size_t n = space_length(s)) s.remove_prefix(n);
  return s;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// 1..max_digits ASCII digits at the start of s.
std::expected<int64_t, std::string_view> number(std::string_view& s, size_t max_digits) {
  if (s.empty()) return Fail(kTooShort);
  int64_t n = 0;
  size_t i = 0;
  for (; i < s.size() && i < max_digits; ++i) {
    if (!is_digit(s[i])) {
      if (i == 0) return Fail(kInvalid);
      break;
    }
    const int64_t digit = s[i] - '0';
    // Tests before multiplying, so n * 10 + digit cannot overflow. With n = 922337203685477580 a 7
    // still fits and gives the int64_t maximum; an 8 is refused.
    if (n > (std::numeric_limits<int64_t>::max() - digit) / 10) return Fail(kOutOfRange);
    n = n * 10 + digit;
  }
  s.remove_prefix(i);
  return n;
}

// A component: blanks may stand before it; the value must lie in [lo, hi].
std::expected<int64_t, std::string_view> component(std::string_view& s, int64_t lo, int64_t hi) {
  s = trim_start(s);
  // Up to two digits, so "2024-1-5" is accepted just like "2024-01-05".
  auto v = number(s, 2);
  if (!v) return v;
  if (*v < lo || *v > hi) return Fail(kOutOfRange);
  return v;
}

std::expected<void, std::string_view> literal(std::string_view& s, char c) {
  s = trim_start(s);
  if (s.empty()) return Fail(kTooShort);
  if (s[0] != c) return Fail(kInvalid);
  s.remove_prefix(1);
  return {};
}

std::expected<int64_t, std::string_view> year(std::string_view& s) {
  s = trim_start(s);
  std::expected<int64_t, std::string_view> v;
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) {
    // A sign lifts the four-digit limit.
    const bool negative = s[0] == '-';
    s.remove_prefix(1);
    // Without a sign "12024-" is read as 1202 and then fails at the 4 where a dash is due;
    // "+12024-" is read in full. number yields no negative value, so the negation below cannot
    // overflow.
    v = number(s, std::numeric_limits<size_t>::max());
    if (v && negative) *v = -*v;
  } else {
    v = number(s, 4);
  }
  // A coarse limit, reported at once. A year such as 300000 passes here and is refused by
  // parse_rfc3339 after the remaining syntax has been checked.
  if (v && (*v < std::numeric_limits<int32_t>::min() || *v > std::numeric_limits<int32_t>::max())) {
    return Fail(kOutOfRange);
  }
  return v;
}

// "Z", "z", or a sign (also U+2212) with two hour digits and two minute digits, any colons or
// blanks between them.
std::expected<int32_t, std::string_view> numeric_offset(std::string_view& s) {
  if (!s.empty() && (s[0] == 'Z' || s[0] == 'z')) {
    s.remove_prefix(1);
    return 0;
  }
  if (s.empty()) return Fail(kTooShort);
  bool negative = false;
  if (s[0] == '+') {
    s.remove_prefix(1);
  } else if (s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  } else if (s.starts_with("\xE2\x88\x92")) {
    negative = true;
    s.remove_prefix(3);
  } else {
    return Fail(kInvalid);
  }
  if (s.size() < 2) return Fail(kTooShort);
  if (!is_digit(s[0]) || !is_digit(s[1])) return Fail(kInvalid);
  // Hours may be as high as 99 here; parse_rfc3339 refuses offsets of a day or more.
  const int32_t hours = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  // Separators are optional and may repeat, so "+0530" and "+05:30" both give 5 * 3600 + 30 * 60 =
  // 19800.
  while (!s.empty()) {
    if (s[0] == ':') {
      s.remove_prefix(1);
    } else if (size_t n = space_length(s)) {
      s.remove_prefix(n);
    } else {
      break;
    }
  }
  if (s.size() < 2) return Fail(kTooShort);
  if (!is_digit(s[1])) return Fail(kInvalid);
  // Tells a minute that is a number but too large, as in "+05:75", from one that is no number. The
  // second digit has been checked already, so "+05:7x" counts as invalid characters.
  if (s[0] >= '6' && s[0] <= '9') return Fail(kOutOfRange);
  if (s[0] < '0' || s[0] > '5') return Fail(kInvalid);
  const int32_t minutes = (s[0] - '0') * 10 + (s[1] - '0');
  s.remove_prefix(2);
  const int32_t seconds = hours * 3600 + minutes * 60;
  return negative ? -seconds : seconds;
}

bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; parse_rfc3339 ensures this through component.
int64_t days_in_month(int64_t y, int64_t m) {
  static constexpr int8_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap_year(y) ? 29 : kDays[m - 1];
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080,
  // and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  // Division truncates toward zero; subtracting 399 first rounds negative years down, so -1 lands
  // in era -1 and yoe stays within 0 to 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

std::expected<DateTime, std::string_view> parse_rfc3339(std::string_view s) {
  DateTime out;
  auto y = year(s);
  if (!y) return Fail(y.error());
  if (auto ok = literal(s, '-'); !ok) return Fail(ok.error());
  auto mo = component(s, 1, 12);
  if (!mo) return Fail(mo.error());
  if (auto ok = literal(s, '-'); !ok) return Fail(ok.error());
  auto d = component(s, 1, 31);
  if (!d) return Fail(d.error());

  if (s.empty()) return Fail(kTooShort);
  // Blanks are not trimmed before this test because a blank is itself a valid separator. In
  // "2024-01-05 T10" it is the blank that gets consumed, and the T then fails as an hour.
  if (s[0] != 'T' && s[0] != 't' && s[0] != ' ') return Fail(kInvalid);
  s.remove_prefix(1);

  auto h = component(s, 0, 23);
  if (!h) return Fail(h.error());
  if (auto ok = literal(s, ':'); !ok) return Fail(ok.error());
  auto mi = component(s, 0, 59);
  if (!mi) return Fail(mi.error());
  if (auto ok = literal(s, ':'); !ok) return Fail(ok.error());
  // 60 is accepted for a leap second, in whichever minute it stands.
  auto sec = component(s, 0, 60);
  if (!sec) return Fail(sec.error());

  int64_t nano = 0;
  if (!s.empty() && s[0] == '.') {
    s.remove_prefix(1);
    const size_t before = s.size();
    auto digits = number(s, 9);
    if (!digits) return Fail(digits.error());
    nano = *digits;
    // Scales the digits read to nanoseconds: ".25" reads 25 from two digits and is multiplied by
    // ten seven times, giving 250000000. Digits after the ninth are skipped below without
    // rounding.
    for (size_t consumed = before - s.size(); consumed < 9; ++consumed) nano *= 10;
    while (!s.empty() && is_digit(s[0])) s.remove_prefix(1);
  }

  s = trim_start(s);
  int32_t offset = 0;
  // Setting bit 0x20 folds ASCII upper case to lower, so "UTC" matches in mixed case too.
  if (s.size() >= 3 && (s[0] | 0x20) == 'u' && (s[1] | 0x20) == 't' && (s[2] | 0x20) == 'c') {
    s.remove_prefix(3);
  } else {
    auto off = numeric_offset(s);
    if (!off) return Fail(off.error());
    offset = *off;
  }
  if (!trim_start(s).empty()) return Fail(kTooLong);

  // Needs year and month together, which is why component allowed 31 for each month: 2023-02-29
  // gets this far and is refused here.
  if (*y < kMinYear || *y > kMaxYear || *d > days_in_month(*y, *mo)) return Fail(kOutOfRange);
  // "+23:59" is 86340 seconds and passes; "+24:00" is 86400 and does not.
  if (offset <= -86400 || offset >= 86400) return Fail(kOutOfRange);
  // The instant itself (local time minus the offset) must stay inside the calendar.
  const int64_t local =
      days_from_civil(*y, *mo, *d) * 86400 + *h * 3600 + *mi * 60 + (*sec == 60 ? 59 : *sec);
  // A valid local date can still fall outside: midnight on the first day of kMinYear at "+01:00"
  // is one hour before the range in UTC. Second 60 counts as 59 for this test.
  const int64_t utc = local - offset;
  if (utc < days_from_civil(kMinYear, 1, 1) * 86400 ||
      utc > days_from_civil(kMaxYear, 12, 31) * 86400 + 86399) {
    return Fail(kImpossible);
  }

  out.year = static_cast<int32_t>(*y);
  out.month = static_cast<uint8_t>(*mo);
  out.day = static_cast<uint8_t>(*d);
  out.hour = static_cast<uint8_t>(*h);
  out.minute = static_cast<uint8_t>(*mi);
  // Keeps a leap second as 60, although the range test above used 59.
  out.second = static_cast<uint8_t>(*sec);
  out.nanosecond = static_cast<uint32_t>(nano);
  out.offset_seconds = offset;
  return out;
}

// Writes the local fields and the offset as they are stored, with no conversion to UTC and no
// check of their ranges.
std::string datetime_to_rfc3339(const api::json::DateTime& value) {
  char buffer[64];
  int length = std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02u:%02u:%02u", value.year,
                             unsigned{value.month}, unsigned{value.day}, unsigned{value.hour},
                             unsigned{value.minute}, unsigned{value.second});
  std::string out(buffer, static_cast<std::size_t>(length));

  if (const uint32_t ns = value.nanosecond; ns != 0) {
    // Picks the shortest of three, six or nine digits that loses nothing: 250000000 gives ".250",
    // 120000 gives ".000120" and 1500 gives ".000001500". Zero writes no fraction.
    if (ns % 1'000'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%03u", ns / 1'000'000);
    } else if (ns % 1'000 == 0) {
      length = std::snprintf(buffer, sizeof buffer, ".%06u", ns / 1'000);
    } else {
      length = std::snprintf(buffer, sizeof buffer, ".%09u", ns);
    }
    out.append(buffer, static_cast<std::size_t>(length));
  }

  const int32_t offset = value.offset_seconds;
  // The sign is written on its own because the hours can be zero: -1800 gives "-00:30", where
  // -1800 / 3600 alone would lose the minus. A zero offset comes out as "+00:00", not "Z".
  const int32_t magnitude = std::abs(offset);
  length = std::snprintf(buffer, sizeof buffer, "%c%02d:%02d", offset < 0 ? '-' : '+', magnitude / 3600,
                         magnitude % 3600 / 60);
  out.append(buffer, static_cast<std::size_t>(length));
  return out;
}

}  // namespace quorvel::api::json

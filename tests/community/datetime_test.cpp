// Date-times go back to the web UI in the sender's local time and offset.
#include <gtest/gtest.h>

#include <string>

#include "api/json/date_time.hpp"
#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

// `sent` goes to the RFC 3339 parser and `written` is the exact text expected back, so a pair
// differs wherever the writer normalises.
struct Case {
  const char* sent;
  const char* written;
};

// GoogleTest finds this by argument lookup and names a failing case by its input text; otherwise
// it would dump the struct's raw bytes.
void PrintTo(const Case& c, std::ostream* os) { *os << c.sent; }

class DateTimeText : public ::testing::TestWithParam<Case> {};

// The assert ends the test on a parse error, so `*parsed` is only read when it holds a value.
TEST_P(DateTimeText, KeepsLocalTimeAndOffset) {
  auto parsed = api::json::parse_rfc3339(GetParam().sent);
  ASSERT_TRUE(parsed.has_value()) << parsed.error();
  EXPECT_EQ(datetime_to_rfc3339(*parsed), GetParam().written);
}

// Fractions come back with 0, 3, 6 or 9 digits, the shortest that loses nothing: .5 gives .500,
// .0000010 gives .000001, .1234567 gives .123456700, and .000 vanishes. Z and -00:00 both become
// +00:00. Second 60 survives, and the year 1 case would fall into year 0 if it were shifted to
// UTC.
INSTANTIATE_TEST_SUITE_P(
    Forms, DateTimeText,
    ::testing::Values(Case{"2026-01-02T03:04:05Z", "2026-01-02T03:04:05+00:00"},
                      Case{"2026-01-02t03:04:05z", "2026-01-02T03:04:05+00:00"},
                      Case{"2026-01-02 03:04:05-00:00", "2026-01-02T03:04:05+00:00"},
                      Case{"2026-05-01T12:00:00.5+02:00", "2026-05-01T12:00:00.500+02:00"},
                      Case{"2026-05-01T12:00:00.000+02:00", "2026-05-01T12:00:00+02:00"},
                      Case{"2026-05-01T12:00:00.120000Z", "2026-05-01T12:00:00.120+00:00"},
                      Case{"2026-05-01T12:00:00.123456Z", "2026-05-01T12:00:00.123456+00:00"},
                      Case{"2026-05-01T12:00:00.0000010Z", "2026-05-01T12:00:00.000001+00:00"},
                      Case{"2026-05-01T12:00:00.1234567Z", "2026-05-01T12:00:00.123456700+00:00"},
                      Case{"2026-05-01T12:00:00.000000001Z", "2026-05-01T12:00:00.000000001+00:00"},
                      Case{"2026-05-01T23:30:00+05:30", "2026-05-01T23:30:00+05:30"},
                      Case{"2026-05-01T01:00:00-09:45", "2026-05-01T01:00:00-09:45"},
                      Case{"2016-12-31T23:59:60Z", "2016-12-31T23:59:60+00:00"},
                      Case{"0001-01-01T00:00:00+23:59", "0001-01-01T00:00:00+23:59"}));

}  // namespace
}  // namespace quorvel::community

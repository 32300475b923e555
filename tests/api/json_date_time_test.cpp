// RFC 3339 date-times: the accepted forms keep their offset; each failure gives the
// parser's own text.
#include <gtest/gtest.h>

#include <string>

#include "api/json/date_time.hpp"

namespace json = quorvel::api::json;

namespace {

// The clock fields are the local time as written; offset is in seconds east of UTC and is not
// applied to them.
json::DateTime at(int32_t y, uint8_t mo, uint8_t d, uint8_t h, uint8_t mi, uint8_t s, uint32_t ns,
                  int32_t offset) {
  return json::DateTime{y, mo, d, h, mi, s, ns, offset};
}

// The accepted text is looser than the usual form: a blank or lower-case t may separate date and
// time, Z may be z or utc in any case, the offset's colon may be missing or have a blank before
// it, and U+2212 works as a minus. "-05:30" becomes -(5 * 3600 + 30 * 60) = -19800. Fraction
// digits after the ninth are dropped, so .123456789123 gives 123456789. Second 60 is kept as 60.
TEST(JsonDateTime, AcceptedForms) {
  const struct {
    std::string text;
    json::DateTime value;
  } cases[] = {
      {"2024-05-01T12:00:00+02:00", at(2024, 5, 1, 12, 0, 0, 0, 7200)},
      {"2024-05-01 12:00:00Z", at(2024, 5, 1, 12, 0, 0, 0, 0)},
      {"2024-05-01t12:00:00z", at(2024, 5, 1, 12, 0, 0, 0, 0)},
      {"2024-05-01T12:00:00utc", at(2024, 5, 1, 12, 0, 0, 0, 0)},
      {"2024-05-01T12:00:00 UtC", at(2024, 5, 1, 12, 0, 0, 0, 0)},
      {"2024-05-01T23:59:59.5-05:30", at(2024, 5, 1, 23, 59, 59, 500000000, -19800)},
      {"2024-05-01T00:00:00.123456789123Z", at(2024, 5, 1, 0, 0, 0, 123456789, 0)},
      {"2024-05-01T00:00:00.000000001+00:00", at(2024, 5, 1, 0, 0, 0, 1, 0)},
      {"2024-05-01T12:00:00+0200", at(2024, 5, 1, 12, 0, 0, 0, 7200)},
      {"2024-05-01T12:00:00 +02 :00", at(2024, 5, 1, 12, 0, 0, 0, 7200)},
      {"2024-05-01T12:00:00\xE2\x88\x92"
       "01:00",
       at(2024, 5, 1, 12, 0, 0, 0, -3600)},
      {"2024-05-01T12:00:00-23:59 ", at(2024, 5, 1, 12, 0, 0, 0, -86340)},
      {"2016-12-31T23:59:60Z", at(2016, 12, 31, 23, 59, 60, 0, 0)},
      {"2024-02-29T00:00:00Z", at(2024, 2, 29, 0, 0, 0, 0, 0)},
      {"0001-01-01T00:00:00Z", at(1, 1, 1, 0, 0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse_rfc3339(c.text);
    // ASSERT stops here, since a failed result has no value to dereference.
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error();
    EXPECT_EQ(*parsed, c.value) << c.text;
  }
}

// The message tells the kind of failure: text that ends too soon, a number outside its range, a
// wrong character, or leftover text after a complete date-time. The offset may lack its colon but
// not its minutes, so "+0200" parses while "+02" ends too early. In the last case each field is in
// range; taking off -01:00 moves it one hour on, to 00:59:59 on the first day of year 262143, past
// the calendar's end.
TEST(JsonDateTime, Failures) {
  const struct {
    std::string text;
    std::string_view message;
  } cases[] = {
      {"", "premature end of input"},
      {"2024-05-01", "premature end of input"},
      {"2024-05-01T12:00", "premature end of input"},
      {"2024-05-01T12:00:00", "premature end of input"},
      {"2024-05-01T12:00:00+02", "premature end of input"},
      {"2024-05-01T12:00:00+02:00x", "trailing input"},
      {"2024-05-01T12:00:00Z 1", "trailing input"},
      {"2024-05-01T12:00:00+24:00", "input is out of range"},
      {"2024-05-01T12:00:00-24:00", "input is out of range"},
      {"2024-05-01T12:00:00+02:60", "input is out of range"},
      {"2024-13-01T00:00:00Z", "input is out of range"},
      {"2023-02-29T00:00:00Z", "input is out of range"},
      {"2024-05-01T24:00:00Z", "input is out of range"},
      {"2024-05-01T12:00:61Z", "input is out of range"},
      {"2024-05-01X12:00:00Z", "input contains invalid characters"},
      {"2024/05/01T12:00:00Z", "input contains invalid characters"},
      {"2024-05-01T12:00:00.Z", "input contains invalid characters"},
      {"2024-05-01T12:00:00 EST", "input contains invalid characters"},
      {"2024-05-01T12:00:00+2:00", "input contains invalid characters"},
      {"2024-05-01T12:00:00+ 02:00", "input contains invalid characters"},
      {"May 1, 2024", "input contains invalid characters"},
      // The instant itself must stay inside the calendar once the offset is taken off.
      {"+262142-12-31T23:59:59-01:00", "no possible date and time matching input"},
  };
  for (const auto& c : cases) {
    auto parsed = json::parse_rfc3339(c.text);
    ASSERT_FALSE(parsed) << c.text;
    EXPECT_EQ(parsed.error(), c.message) << c.text;
  }
}

}  // namespace

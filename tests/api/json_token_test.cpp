// Token-level reading: strings, escapes, numbers, literals, whitespace, entry rules, and the
// position each failure names.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "api/json/record.hpp"

namespace json = quorvel::api::json;

namespace {

// Flattens a read into one string so that success and failure fit the same table: "ok" when a
// value came back, otherwise the error's text with its line and column. The decoded value is
// thrown away, so a row expecting "ok" proves acceptance only; tests that care about the value
// call read_json themselves.
template <class T>
std::string outcome(std::string_view text) {
  auto read = json::read_json<T>(text);
  return read ? "ok" : read.error().text();
}

// Both fields are built from plain literals, so a raw NUL byte written into a row would silently
// end the text at that point.
struct Case {
  std::string text;
  std::string expected;
};

using Read = std::string (*)(std::string_view);

// Each table passes one instantiation of outcome, which fixes the target type for all its rows.
// EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the input is printed
// because the rows have no names.
void run(Read read, const std::vector<Case>& cases) {
  for (const auto& c : cases) EXPECT_EQ(read(c.text), c.expected) << "input: " << c.text;
}

TEST(JsonTokens, EntryAndWhitespace) {
  run(outcome<std::string>,
      {
          {"", "EOF while parsing a value at line 1 column 0"},
          {"   ", "EOF while parsing a value at line 1 column 3"},
          {" \t\r\n\"a\" \n", "ok"},
          {"\"a\" \"b\"", "trailing characters at line 1 column 5"},
          {"\"a\"\n\n  ,", "trailing characters at line 3 column 3"},
          {"\"a\",", "trailing characters at line 1 column 4"},
          // Only the four JSON whitespace bytes count: form feed and NBSP start no value.
          {"\f\"a\"", "expected value at line 1 column 1"},
          {"\xC2\xA0\"a\"", "expected value at line 1 column 1"},
          {"x", "expected value at line 1 column 1"},
      });
}

TEST(JsonTokens, Strings) {
  run(outcome<std::string>,
      {
          {"\"abc", "EOF while parsing a string at line 1 column 4"},
          {"\"a\\", "EOF while parsing a string at line 1 column 3"},
          {"\"a\\x\"", "invalid escape at line 1 column 4"},
          {"\"a\x01\"",
           "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 3"},
          {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string at line 2 column 0"},
          {"\"\\u12G4\"", "invalid escape at line 1 column 6"},
          {"\"\\u12", "EOF while parsing a string at line 1 column 5"},
          {"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
          {"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
          {"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
          {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
          {"\"\\uD800", "EOF while parsing a string at line 1 column 7"},
          {"\"\xFF\"", "invalid unicode code point at line 1 column 3"},
          {"\"\xC0\xAF\"", "invalid unicode code point at line 1 column 4"},
          {"\"\xED\xA0\x80\"", "invalid unicode code point at line 1 column 5"},
      });
}

TEST(JsonTokens, EscapesDecode) {
  const struct {
    std::string text;
    std::string value;
  } cases[] = {
      {R"("plain")", "plain"},
      {R"("a\n\t\"\\\/\b\f\r")", "a\n\t\"\\/\b\f\r"},
      {R"("\u00e9\u20AC")", "\xC3\xA9\xE2\x82\xAC"},
      {R"("\uD83D\uDE00!")", "\xF0\x9F\x98\x80!"},
      {"\"\xC3\xA4 raw\"", "\xC3\xA4 raw"},
      {R"("x\u0000y")", std::string("x\0y", 3)},
  };
  for (const auto& c : cases) {
    auto read = json::read_json<std::string>(c.text);
    // Must be an ASSERT because the next line dereferences the result. The streamed message is
    // evaluated only on failure, so error() is not called on a successful read.
    ASSERT_TRUE(read) << c.text << ": " << read.error().text();
    EXPECT_EQ(*read, c.value) << c.text;
  }
}

TEST(JsonTokens, Literals) {
  // The first byte selects the literal and the rest must match it. Input that ends part-way is an
  // EOF, while a differing byte is "expected ident" at that byte: column 4 in trux, column 2 in
  // nan. A well-formed value of the wrong type is read to its end first, so "true" in quotes fails
  // at column 6. The optional target is what lets null pass.
  run(outcome<std::optional<bool>>,
      {
          {"true", "ok"},
          {"null", "ok"},
          {"tru", "EOF while parsing a value at line 1 column 3"},
          {"trux", "expected ident at line 1 column 4"},
          {"nul", "EOF while parsing a value at line 1 column 3"},
          {"nan", "expected ident at line 1 column 2"},
          {"False", "expected value at line 1 column 1"},
          {"1", "invalid type: integer `1`, expected a boolean at line 1 column 1"},
          {"\"true\"", "invalid type: string \"true\", expected a boolean at line 1 column 6"},
      });
}

TEST(JsonTokens, NumberGrammar) {
  // Grammar and magnitude are judged before the target type, so 1e400 is "out of range" here and
  // not a floating point value refused by an integer. A leading zero ends the integer part, which
  // makes the second digit of 01 the error. In 12x the number is complete and the x counts as
  // trailing.
  run(outcome<int64_t>, {
                            {"0", "ok"},
                            {"-0", "ok"},
                            {"01", "invalid number at line 1 column 2"},
                            {"-", "EOF while parsing a value at line 1 column 1"},
                            {"-x", "invalid number at line 1 column 2"},
                            {"1.", "EOF while parsing a value at line 1 column 2"},
                            {"1.x", "invalid number at line 1 column 3"},
                            {"1e", "EOF while parsing a value at line 1 column 2"},
                            {"1e+x", "invalid number at line 1 column 4"},
                            {"1e400", "number out of range at line 1 column 5"},
                            {"-1e400", "number out of range at line 1 column 6"},
                            {"+1", "expected value at line 1 column 1"},
                            {".5", "expected value at line 1 column 1"},
                            {"12x", "trailing characters at line 1 column 3"},
                        });
}

TEST(JsonTokens, IntegerRanges) {
  // Each limit is tested together with its neighbour one step outside. An integer that does not
  // fit is an "invalid value", whereas another kind of value is an "invalid type"; 3.0 belongs to
  // the second group although it has no fraction.
  run(outcome<int32_t>,
      {
          {"2147483647", "ok"},
          {"-2147483648", "ok"},
          {"2147483648", "invalid value: integer `2147483648`, expected i32 at line 1 column 10"},
          {"-2147483649", "invalid value: integer `-2147483649`, expected i32 at line 1 column 11"},
          {"3.0", "invalid type: floating point `3.0`, expected i32 at line 1 column 3"},
          {"\"3\"", "invalid type: string \"3\", expected i32 at line 1 column 3"},
          {"true", "invalid type: boolean `true`, expected i32 at line 1 column 4"},
          {"null", "invalid type: null, expected i32 at line 1 column 4"},
          // Brackets are not read further: the position stays before them.
          {" [1]", "invalid type: sequence, expected i32 at line 1 column 1"},
          {"{}", "invalid type: map, expected i32 at line 1 column 0"},
      });
  // Positive literals fall into three bands: up to 2^63-1 they fit, up to 2^64-1 they are still
  // shown as integers but refused by value, and from 2^64 on they are floating point. Negative
  // ones have no middle band: one below -2^63 is already floating point.
  run(outcome<int64_t>,
      {
          {"9223372036854775807", "ok"},
          {"-9223372036854775808", "ok"},
          {"9223372036854775808",
           "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 19"},
          {"18446744073709551615",
           "invalid value: integer `18446744073709551615`, expected i64 at line 1 column 20"},
          // Beyond the 64-bit ranges an integer literal is a floating-point value.
          {"18446744073709551616",
           "invalid type: floating point `1.8446744073709552e19`, expected i64 at line 1 column 20"},
          {"-9223372036854775809",
           "invalid type: floating point `-9.223372036854776e18`, expected i64 at line 1 column 20"},
      });
  // The tables above show only that the limits are accepted. The lowest value is checked exactly
  // because its magnitude, 2^63, does not fit a signed 64-bit integer, so a reader that negates
  // afterwards would overflow.
  EXPECT_EQ(json::read_json<int64_t>("-9223372036854775808").value(), INT64_MIN);
  EXPECT_EQ(json::read_json<int32_t>(" -17 ").value(), -17);
}

TEST(JsonTokens, FloatTextsInFailures) {
  // The rows pin both switches between plain and exponent form: 0.00001 stays plain but 0.000001
  // becomes 1e-6, and 1.25e15 stays plain but 1e16 does not. Plain values keep a ".0". Underflow
  // is no error, unlike overflow: 1e-400 reads as 0.0.
  const struct {
    std::string literal;
    std::string shown;
  } cases[] = {
      {"7.0", "7.0"},
      {"1e5", "100000.0"},
      {"-0.0", "-0.0"},
      {"0.001", "0.001"},
      {"0.00001", "0.00001"},
      {"0.000001", "1e-6"},
      {"1.5e-7", "1.5e-7"},
      {"1e16", "1e16"},
      {"1.25e15", "1250000000000000.0"},
      {"123.456", "123.456"},
      {"1e-400", "0.0"},
      {"2.5E+3", "2500.0"},
      {"12345678901234567890123", "1.2345678901234568e22"},
  };
  for (const auto& c : cases) {
    // Reading into an integer makes every one of these literals fail, which brings the formatted
    // number into the message. The whole literal is consumed first, so the column equals its
    // length.
    EXPECT_EQ(outcome<int64_t>(c.literal), "invalid type: floating point `" + c.shown +
                                               "`, expected i64 at line 1 column " +
                                               std::to_string(c.literal.size()))
        << c.literal;
  }
}

TEST(JsonTokens, QuotedStringsInFailures) {
  const std::string text = R"("a\"b\\c\n\t\r\u0001\u0000'é")";
  EXPECT_EQ(outcome<int32_t>(text),
            "invalid type: string \"a\\\"b\\\\c\\n\\t\\r\\u{1}\\0'\xC3\xA9\", expected i32 at line 1 "
            "column " +
                std::to_string(text.size()));
}

}  // namespace

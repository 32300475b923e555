#pragma once
// The token level of the record reader: one forward pass over a borrowed text, no tree.
// Every operation returns false on failure and leaves the failure in the reader; the
// first failure ends the reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "api/json/read_error.hpp"

namespace quorvel::api::json {

inline constexpr std::string_view kEofWhileParsingValue = "EOF while parsing a value";
inline constexpr std::string_view kEofWhileParsingList = "EOF while parsing a list";
inline constexpr std::string_view kEofWhileParsingObject = "EOF while parsing an object";
inline constexpr std::string_view kExpectedValue = "expected value";
inline constexpr std::string_view kKeyMustBeAString = "key must be a string";
inline constexpr std::string_view kTrailingComma = "trailing comma";
inline constexpr std::string_view kTrailingCharacters = "trailing characters";
inline constexpr std::string_view kExpectedListCommaOrEnd = "expected `,` or `]`";
inline constexpr std::string_view kExpectedObjectCommaOrEnd = "expected `,` or `}`";

// What failure texts quote after "expected ": the two parts are joined, so that a record's
// "struct " and its name need no allocation until a failure.
struct Expecting {
  std::string_view text;
  std::string_view name = {};
};

// A number literal as read: an unsigned or negative integer, or a floating-point value (a
// fraction, an exponent, or an integer beyond the 64-bit ranges).
struct Number {
  enum class Kind : uint8_t { Unsigned, Negative, Float };
  Kind kind = Kind::Unsigned;
  uint64_t u = 0;
  int64_t i = 0;
  double f = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text)
      : begin_(text.data()), cur_(text.data()), end_(text.data() + text.size()) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next byte after whitespace (blank, tab, LF, CR), not consumed; -1 at the end.
  int peek_after_whitespace() {
    while (cur_ != end_) {
      const auto c = static_cast<unsigned char>(*cur_);
      if (c != ' ' && c != '\n' && c != '\t' && c != '\r') return c;
      ++cur_;
    }
    return -1;
  }
  int peek() const { return cur_ != end_ ? static_cast<unsigned char>(*cur_) : -1; }
  void advance() { ++cur_; }

  // Failures. `fail_peek` names the byte just looked at (the last byte at the end),
  // `fail_here` the last byte consumed. Both return false.
  bool fail_peek(std::string_view message);
  bool fail_here(std::string_view message);
  bool failed() const { return failed_; }
  ReadError take_error();

  // The nesting budget, taken at an opening bracket that is not yet consumed.
  bool enter() {
    if (--depth_ == 0) return fail_peek("recursion limit exceeded");
    return true;
  }
  void leave() { ++depth_; }

  // The rest of a literal whose first letter was consumed ("ull" after "n").
  bool parse_ident(std::string_view rest);
  // A string whose opening quote was consumed. `out` views the text or, when the string held
  // escapes, the scratch buffer; it stays valid until the next string is read.
  bool parse_string(std::string_view& out);
  // A number whose sign (if any) was consumed; `negative` tells whether there was one.
  bool parse_number(bool negative, Number& out);
  // ":" after an object key.
  bool parse_colon();
  // Reads and drops one value of any type and depth without taking budget (no recursion).
  bool skip_value();

  // Array element step: `has` tells whether another element follows, after a "," where
  // one must stand; `first` is cleared by the first element.
  bool next_element(bool& first, bool& has);
  // The closing "]" of an array whose expected elements were all read.
  bool end_array();
  // Only whitespace may follow the value that was read.
  bool finish();

  // "invalid type: {found}, expected {expecting}", reading the offending value's first
  // token to describe it.
  bool fail_invalid_type(Expecting expecting);
  // A number that a field does not accept: out of the integer range, or a float.
  bool fail_number(const Number& number, Expecting expecting);
  // A failure found by a record after a key or at the end of an array or object: the rest
  // of the enclosing bracket's closing (whitespace, the bracket itself) is taken first, so
  // that the position names the byte the reader stopped at.
  bool fail_in_object(std::string_view message);
  bool fail_in_array(std::string_view message);

 private:
  bool scan_number(bool negative, bool skipping, Number* out);
  bool skip_string();
  bool fail_at(const char* at, std::string message);

  const char* begin_;
  const char* cur_;
  const char* end_;
  std::string scratch_;  // strings with escapes, decoded
  std::string frames_;   // open brackets of a value being skipped
  uint8_t depth_ = 128;
  bool failed_ = false;
  const char* error_at_ = nullptr;
  std::string error_message_;
};

// A float as failure messages write it: the fewest digits that read back as the same double,
// in plain decimal with at least one digit after the point while the point falls within the
// first 16 digits or at most four zeros follow it ("7.0", "100000.0", "0.0001"), otherwise
// as one digit, the others after a point, "e" and the exponent ("1e16", "-1.5e-7").
std::string format_float(double value);

}  // namespace quorvel::api::json

#include "api/json/reader.hpp"

#include "api/json/debug_text.hpp"

#include <array>
#include <charconv>
#include <cstring>
#include <limits>

namespace quorvel::api::json {

namespace {

constexpr std::string_view kEofWhileParsingString = "EOF while parsing a string";
constexpr std::string_view kInvalidEscape = "invalid escape";
constexpr std::string_view kInvalidNumber = "invalid number";
constexpr std::string_view kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";

// Byte classes inside a string: 0 plain ASCII, 1 ends the plain run (quote, backslash,
// control byte), 2 part of a multi-byte character (checked once the string is complete).
constexpr std::array<uint8_t, 256> kStringClass = [] {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[c] = 1;
  t['"'] = 1;
  t['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) t[c] = 2;
  return t;
}();

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const auto* e = p + s.size();
  while (p < e) {
    const unsigned char c = *p;
    if (c < 0x80) {
      ++p;
      continue;
    }
    size_t len;
    uint32_t min;
    uint32_t cp;
    if ((c & 0xE0) == 0xC0) {
      len = 2, min = 0x80, cp = c & 0x1Fu;
    } else if ((c & 0xF0) == 0xE0) {
      len = 3, min = 0x800, cp = c & 0x0Fu;
    } else if ((c & 0xF8) == 0xF0) {
      len = 4, min = 0x10000, cp = c & 0x07u;
    } else {
      return false;
    }
    if (static_cast<size_t>(e - p) < len) return false;
    for (size_t k = 1; k < len; ++k) {
      if ((p[k] & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (p[k] & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    p += len;
  }
  return true;
}

std::string number_found(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned:
      return "integer `" + std::to_string(n.u) + "`";
    case Number::Kind::Negative:
      return "integer `" + std::to_string(n.i) + "`";
    case Number::Kind::Float:
      break;
  }
  return "floating point `" + format_float(n.f) + "`";
}

std::string expecting_text(Expecting e) {
  std::string out(e.text);
  out += e.name;
  return out;
}

// The value of a float literal whose grammar was checked. A magnitude beyond double gives
// false; one too small for it gives a signed zero.
bool float_value(const char* b, const char* e, double& out) {
  const auto [ptr, ec] = std::from_chars(b, e, out);
  (void)ptr;
  if (ec == std::errc()) return true;
  // Out of range one way or the other: find the decimal magnitude to tell which.
  const char* p = b;
  const bool negative = *p == '-';
  if (negative) ++p;
  int64_t int_digits = 0;
  const char* q = p;
  while (q < e && is_digit(*q)) ++q, ++int_digits;
  int64_t magnitude = std::numeric_limits<int64_t>::min();
  for (int64_t i = 0; i < int_digits; ++i) {
    if (p[i] != '0') {
      magnitude = int_digits - 1 - i;
      break;
    }
  }
  if (q < e && *q == '.') {
    ++q;
    for (int64_t j = 0; q < e && is_digit(*q); ++q, ++j) {
      if (*q != '0' && magnitude == std::numeric_limits<int64_t>::min()) magnitude = -(j + 1);
    }
  }
  int64_t exponent = 0;
  if (q < e && (*q == 'e' || *q == 'E')) {
    ++q;
    bool exp_negative = false;
    if (*q == '+' || *q == '-') exp_negative = *q++ == '-';
    for (; q < e; ++q) exponent = std::min<int64_t>(exponent * 10 + (*q - '0'), int64_t{1} << 40);
    if (exp_negative) exponent = -exponent;
  }
  if (magnitude != std::numeric_limits<int64_t>::min() && magnitude + exponent > 0) return false;
  out = negative ? -0.0 : 0.0;
  return true;
}

}  // namespace

std::string format_float(double value) {
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<size_t>(res.ptr - buf));
  std::string out;
  if (!sci.empty() && sci[0] == '-') {
    out.push_back('-');
    sci.remove_prefix(1);
  }
  const size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits.push_back(c);
  }
  int exp10 = 0;
  std::from_chars(sci.data() + e_pos + 1 + (sci[e_pos + 1] == '+'), sci.data() + sci.size(), exp10);
  const int length = static_cast<int>(digits.size());
  const int k = exp10 - (length - 1);  // value = digits * 10^k
  const int kk = length + k;           // position of the decimal point
  if (k >= 0 && kk <= 16) {
    out += digits;
    out.append(static_cast<size_t>(k), '0');
    out += ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<size_t>(kk));
    out += '.';
    out += digits.substr(static_cast<size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-kk), '0');
    out += digits;
  } else {
    out += digits[0];
    if (length > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += 'e';
    out += std::to_string(kk - 1);
  }
  return out;
}

bool Reader::fail_at(const char* at, std::string message) {
  if (!failed_) {
    failed_ = true;
    error_at_ = at;
    error_message_ = std::move(message);
  }
  return false;
}

bool Reader::fail_peek(std::string_view message) {
  return fail_at(cur_ == end_ ? end_ : cur_ + 1, std::string(message));
}

bool Reader::fail_here(std::string_view message) { return fail_at(cur_, std::string(message)); }

ReadError Reader::take_error() {
  ReadError error{std::move(error_message_), 1, 0};
  size_t line = 1;
  size_t column = 0;
  for (const char* p = begin_; p < error_at_; ++p) {
    if (*p == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  error.line = line;
  error.column = column;
  return error;
}

bool Reader::parse_ident(std::string_view rest) {
  for (char expected : rest) {
    if (cur_ == end_) return fail_here(kEofWhileParsingValue);
    if (*cur_++ != expected) return fail_here("expected ident");
  }
  return true;
}

namespace {

// Four hex digits of a \u escape.
bool read_hex4(const char*& cur, const char* end, uint32_t& out, std::string_view& failure) {
  if (end - cur < 4) {
    cur = end;
    failure = kEofWhileParsingString;
    return false;
  }
  out = 0;
  for (int i = 0; i < 4; ++i) {
    const int v = hex_value(*cur++);
    if (v < 0) {
      failure = kInvalidEscape;
      return false;
    }
    out = (out << 4) | static_cast<uint32_t>(v);
  }
  return true;
}

}  // namespace

bool Reader::parse_string(std::string_view& out) {
  const char* start = cur_;
  bool copied = false;  // escapes are decoded into the scratch buffer
  bool non_ascii = false;
  for (;;) {
    while (cur_ != end_) {
      const uint8_t cls = kStringClass[static_cast<unsigned char>(*cur_)];
      if (cls == 1) break;
      non_ascii |= cls == 2;
      ++cur_;
    }
    if (cur_ == end_) return fail_here(kEofWhileParsingString);
    const char c = *cur_;
    if (c == '"') {
      if (copied) {
        scratch_.append(start, cur_);
        out = scratch_;
      } else {
        out = std::string_view(start, static_cast<size_t>(cur_ - start));
      }
      ++cur_;
      if (non_ascii && !is_valid_utf8(out)) return fail_here("invalid unicode code point");
      return true;
    }
    if (c != '\\') {
      ++cur_;
      return fail_here(kControlCharacter);
    }
    if (!copied) {
      scratch_.clear();
      copied = true;
    }
    scratch_.append(start, cur_);
    ++cur_;
    if (cur_ == end_) return fail_here(kEofWhileParsingString);
    switch (*cur_++) {
      case '"':
        scratch_.push_back('"');
        break;
      case '\\':
        scratch_.push_back('\\');
        break;
      case '/':
        scratch_.push_back('/');
        break;
      case 'b':
        scratch_.push_back('\b');
        break;
      case 'f':
        scratch_.push_back('\f');
        break;
      case 'n':
        scratch_.push_back('\n');
        break;
      case 'r':
        scratch_.push_back('\r');
        break;
      case 't':
        scratch_.push_back('\t');
        break;
      case 'u': {
        std::string_view failure;
        uint32_t n = 0;
        if (!read_hex4(cur_, end_, n, failure)) return fail_here(failure);
        if (n >= 0xDC00 && n <= 0xDFFF) return fail_here("lone leading surrogate in hex escape");
        if (n >= 0xD800 && n <= 0xDBFF) {
          // A leading surrogate must be followed by the escape of a trailing one.
          for (char expected : {'\\', 'u'}) {
            if (cur_ == end_) return fail_here(kEofWhileParsingString);
            if (*cur_++ != expected) return fail_here("unexpected end of hex escape");
          }
          uint32_t n2 = 0;
          if (!read_hex4(cur_, end_, n2, failure)) return fail_here(failure);
          if (n2 < 0xDC00 || n2 > 0xDFFF) return fail_here("lone leading surrogate in hex escape");
          n = (((n - 0xD800) << 10) | (n2 - 0xDC00)) + 0x10000;
        }
        append_utf8(scratch_, n);
        break;
      }
      default:
        return fail_here(kInvalidEscape);
    }
    start = cur_;
  }
}

bool Reader::scan_number(bool negative, bool skipping, Number* out) {
  const char* start = negative ? cur_ - 1 : cur_;
  // Where the grammar wants a digit and the text has ended, a skipped value reports the
  // number, a read one the end of the text.
  const std::string_view eof = skipping ? kInvalidNumber : kEofWhileParsingValue;
  if (cur_ == end_) return fail_here(eof);
  const char first = *cur_++;
  uint64_t significand = 0;
  bool is_float = false;
  if (first == '0') {
    if (is_digit(peek())) return fail_peek(kInvalidNumber);
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<uint64_t>(first - '0');
    while (is_digit(peek())) {
      const auto digit = static_cast<uint64_t>(*cur_ - '0');
      if (significand > (std::numeric_limits<uint64_t>::max() - digit) / 10)
        is_float = true;
      else
        significand = significand * 10 + digit;
      ++cur_;
    }
  } else {
    return fail_here(kInvalidNumber);
  }
  if (peek() == '.') {
    ++cur_;
    if (!is_digit(peek())) return fail_peek(cur_ == end_ ? eof : kInvalidNumber);
    while (is_digit(peek())) ++cur_;
    is_float = true;
  }
  if (peek() == 'e' || peek() == 'E') {
    ++cur_;
    if (peek() == '+' || peek() == '-') ++cur_;
    if (cur_ == end_) return fail_here(eof);
    if (!is_digit(*cur_++)) return fail_here(kInvalidNumber);
    while (is_digit(peek())) ++cur_;
    is_float = true;
  }
  if (skipping) return true;
  if (!is_float) {
    if (!negative) {
      out->kind = Number::Kind::Unsigned;
      out->u = significand;
      return true;
    }
    if (significand <= uint64_t{1} << 63) {
      out->kind = Number::Kind::Negative;
      out->i = static_cast<int64_t>(~significand + 1);
      return true;
    }
  }
  out->kind = Number::Kind::Float;
  if (!float_value(start, cur_, out->f)) return fail_here("number out of range");
  return true;
}

bool Reader::parse_number(bool negative, Number& out) { return scan_number(negative, false, &out); }

bool Reader::parse_colon() {
  const int c = peek_after_whitespace();
  if (c == ':') {
    advance();
    return true;
  }
  return fail_peek(c < 0 ? kEofWhileParsingObject : "expected `:`");
}

bool Reader::skip_string() {
  for (;;) {
    while (cur_ != end_ && kStringClass[static_cast<unsigned char>(*cur_)] != 1) ++cur_;
    if (cur_ == end_) return fail_here(kEofWhileParsingString);
    const char c = *cur_;
    if (c == '"') {
      ++cur_;
      return true;
    }
    if (c != '\\') return fail_here(kControlCharacter);
    ++cur_;
    if (cur_ == end_) return fail_here(kEofWhileParsingString);
    switch (*cur_++) {
      case '"':
      case '\\':
      case '/':
      case 'b':
      case 'f':
      case 'n':
      case 'r':
      case 't':
        break;
      case 'u': {
        // A skipped string is not decoded, so its surrogates are not paired up.
        std::string_view failure;
        uint32_t n = 0;
        if (!read_hex4(cur_, end_, n, failure)) return fail_here(failure);
        break;
      }
      default:
        return fail_here(kInvalidEscape);
    }
  }
}

bool Reader::skip_value() {
  // The open brackets live in a byte stack of their own instead of the call stack, so any
  // depth is skipped; they take no nesting budget.
  frames_.clear();
  char enclosing = 0;
  for (;;) {
    int c = peek_after_whitespace();
    if (c < 0) return fail_peek(kEofWhileParsingValue);
    char frame = 0;
    switch (c) {
      case 'n':
        advance();
        if (!parse_ident("ull")) return false;
        break;
      case 't':
        advance();
        if (!parse_ident("rue")) return false;
        break;
      case 'f':
        advance();
        if (!parse_ident("alse")) return false;
        break;
      case '-':
        advance();
        if (!scan_number(true, true, nullptr)) return false;
        break;
      case '"':
        advance();
        if (!skip_string()) return false;
        break;
      case '[':
      case '{':
        if (enclosing != 0) frames_.push_back(enclosing);
        enclosing = 0;
        advance();
        frame = static_cast<char>(c);
        break;
      default:
        if (!is_digit(c)) return fail_peek(kExpectedValue);
        if (!scan_number(false, true, nullptr)) return false;
    }
    bool accept_comma = true;
    if (frame != 0) {
      accept_comma = false;
    } else if (enclosing != 0) {
      frame = enclosing;
      enclosing = 0;
    } else if (!frames_.empty()) {
      frame = frames_.back();
      frames_.pop_back();
    } else {
      return true;
    }
    for (;;) {
      c = peek_after_whitespace();
      if (c == ',' && accept_comma) {
        advance();
        break;
      }
      if ((c == ']' && frame == '[') || (c == '}' && frame == '{')) {
        advance();
        if (frames_.empty()) return true;
        frame = frames_.back();
        frames_.pop_back();
        accept_comma = true;
        continue;
      }
      if (c < 0) return fail_peek(frame == '[' ? kEofWhileParsingList : kEofWhileParsingObject);
      if (accept_comma) {
        return fail_peek(frame == '[' ? kExpectedListCommaOrEnd : kExpectedObjectCommaOrEnd);
      }
      break;
    }
    if (frame == '{') {
      c = peek_after_whitespace();
      if (c != '"') return fail_peek(c < 0 ? kEofWhileParsingObject : kKeyMustBeAString);
      advance();
      if (!skip_string()) return false;
      if (!parse_colon()) return false;
    }
    enclosing = frame;
  }
}

bool Reader::next_element(bool& first, bool& has) {
  int c = peek_after_whitespace();
  if (c == ']') {
    has = false;
    return true;
  }
  if (c == ',' && !first) {
    advance();
    c = peek_after_whitespace();
    if (c == ']') return fail_peek(kTrailingComma);
    if (c < 0) return fail_peek(kEofWhileParsingValue);
    has = true;
    return true;
  }
  if (c < 0) return fail_peek(kEofWhileParsingList);
  if (!first) return fail_peek(kExpectedListCommaOrEnd);
  first = false;
  has = true;
  return true;
}

bool Reader::end_array() {
  const int c = peek_after_whitespace();
  if (c == ']') {
    advance();
    return true;
  }
  if (c == ',') {
    advance();
    return fail_peek(peek_after_whitespace() == ']' ? kTrailingComma : kTrailingCharacters);
  }
  return fail_peek(c < 0 ? kEofWhileParsingList : kTrailingCharacters);
}

bool Reader::finish() {
  if (peek_after_whitespace() >= 0) return fail_peek(kTrailingCharacters);
  return true;
}

bool Reader::fail_invalid_type(Expecting expecting) {
  std::string found;
  Number number;
  std::string_view text;
  switch (peek_after_whitespace()) {
    case 'n':
      advance();
      if (!parse_ident("ull")) return false;
      found = "null";
      break;
    case 't':
      advance();
      if (!parse_ident("rue")) return false;
      found = "boolean `true`";
      break;
    case 'f':
      advance();
      if (!parse_ident("alse")) return false;
      found = "boolean `false`";
      break;
    case '-':
      advance();
      if (!parse_number(true, number)) return false;
      found = number_found(number);
      break;
    case '"':
      advance();
      if (!parse_string(text)) return false;
      found = "string ";
      append_debug_quoted(found, text);
      break;
    case '[':
      found = "sequence";
      break;
    case '{':
      found = "map";
      break;
    default:
      if (!is_digit(peek())) return fail_peek(kExpectedValue);
      if (!parse_number(false, number)) return false;
      found = number_found(number);
  }
  return fail_here("invalid type: " + found + ", expected " + expecting_text(expecting));
}

bool Reader::fail_number(const Number& number, Expecting expecting) {
  const char* kind = number.kind == Number::Kind::Float ? "invalid type: " : "invalid value: ";
  return fail_here(kind + number_found(number) + ", expected " + expecting_text(expecting));
}

bool Reader::fail_in_object(std::string_view message) {
  if (peek_after_whitespace() == '}') advance();
  return fail_here(message);
}

bool Reader::fail_in_array(std::string_view message) {
  const int c = peek_after_whitespace();
  if (c == ']') {
    advance();
  } else if (c == ',') {
    advance();
    peek_after_whitespace();
  }
  return fail_here(message);
}

}  // namespace quorvel::api::json

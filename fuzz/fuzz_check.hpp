#pragma once
// What every fuzz target asserts with: a broken property prints what broke and aborts, so
// libFuzzer keeps the input as a crash.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "api/json/read_error.hpp"

#define FUZZ_CHECK(condition, what)                                                                        \
  do {                                                                                                     \
    if (!(condition)) {                                                                                    \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                                        \
    }                                                                                                      \
  } while (0)

namespace quorvel::fuzz {

inline std::string_view as_text(const unsigned char* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// Splits off the first line ("name\nrest"); false when there is no line end.
inline bool split_first_line(std::string_view& text, std::string_view& line) {
  const size_t nl = text.find('\n');
  if (nl == std::string_view::npos) return false;
  line = text.substr(0, nl);
  text.remove_prefix(nl + 1);
  return true;
}

// A reader failure names a place inside the text: line 1.., and a column that stays within
// that line.
inline void check_read_error(const api::json::ReadError& error, std::string_view text) {
  FUZZ_CHECK(!error.message.empty(), "a failure without a message");
  FUZZ_CHECK(error.line && error.column, "a reader failure without a position");
  size_t line_start = 0;
  for (size_t line = 1; line < *error.line; ++line) {
    const size_t nl = text.find('\n', line_start);
    FUZZ_CHECK(nl != std::string_view::npos, "failure line beyond the text");
    line_start = nl + 1;
  }
  const size_t line_end = std::min(text.find('\n', line_start), text.size());
  FUZZ_CHECK(line_start + *error.column <= line_end, "failure column beyond its line");
}

}  // namespace quorvel::fuzz

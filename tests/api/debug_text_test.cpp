// How failure texts quote what the page or the server sent.
#include <gtest/gtest.h>

#include "api/json/debug_text.hpp"

namespace quorvel::api::json {
namespace {

std::string debug_quoted(std::string_view text) {
  std::string out;
  append_debug_quoted(out, text);
  return out;
}

TEST(DebugQuoted, EscapesWhatCannotBeReadAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"", R"("")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("\0", 1), R"("\0")"},
      {"\x01\x1f\x7f", R"("\u{1}\u{1f}\u{7f}")"},
      // C1 controls, the soft hyphen, zero-width and direction marks are invisible.
      {"\xC2\x85\xC2\xAD\xE2\x80\x8B\xE2\x80\xAE\xEF\xBB\xBF", R"("\u{85}\u{ad}\u{200b}\u{202e}\u{feff}")"},
      {"\xC3\xA9 \xF0\x9F\x8E\xAE '", "\"\xC3\xA9 \xF0\x9F\x8E\xAE '\""},
      // A sequence cut short by the end of the text is read no further than the text goes.
      {"a\xE2\x80", R"("a\u{80}")"},
  };
  for (const Case& c : cases) EXPECT_EQ(debug_quoted(c.text), c.shown) << c.shown;
}

}  // namespace
}  // namespace quorvel::api::json

/*
 * Feeds literal strings in Windows and Unix form to the functions that compare paths, strip the
 * verbatim prefix and check UTF-8. Many cases are near misses, where one small change flips the
 * result.
 */
#include "platform/path_compare.hpp"

#include <gtest/gtest.h>

#include "platform/env.hpp"

namespace quorvel::platform {
namespace {

struct PathPair {
  const char* a;
  const char* b;
  bool same;
};

// Both kinds of slash separate components, and doubled or trailing ones are ignored. Letter case
// is ignored for the drive alone, and a leading slash counts.
TEST(SamePath, ComparesComponentByComponent) {
  const PathPair cases[] = {
      {"C:\\Games\\Quorvel", "C:/Games/Quorvel", true},
      {"c:\\games", "C:\\games", true},
      {"C:\\Games", "C:\\games", false},
      {"/home/p/games", "/home/p//games/", true},
      {"/home/p/games", "home/p/games", false},
      {"/home/p/games", "/home/p/games2", false},
      {"/home/p", "/home/p/games", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(same_path(c.a, c.b), c.same) << c.a << " vs " << c.b;
  }
}

TEST(PathStartsWith, MatchesWholeComponentsOnly) {
  EXPECT_TRUE(path_starts_with("/usr", "/usr"));
  EXPECT_TRUE(path_starts_with("/usr/local/games", "/usr/"));
  EXPECT_FALSE(path_starts_with("/usrlocal", "/usr"));
  EXPECT_TRUE(path_starts_with("C:\\Program Files\\X", "c:/Program Files"));
  EXPECT_FALSE(path_starts_with("C:\\Program Files (x86)", "C:\\Program Files"));
}

// In a plain path Windows treats reserved names, a final dot and ".." specially, but takes them
// literally after the prefix, so such paths keep it.
TEST(SimplifyVerbatim, DropsThePrefixOnlyWhenThePlainPathMeansTheSame) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\?\\C:\\Games\\Quorvel", "C:\\Games\\Quorvel"},
      {"\\\\?\\C:\\", "C:\\"},
      {"\\\\?\\C:\\Games\\NUL", "\\\\?\\C:\\Games\\NUL"},
      {"\\\\?\\C:\\Games\\com1.txt", "\\\\?\\C:\\Games\\com1.txt"},
      {"\\\\?\\C:\\Games\\a.", "\\\\?\\C:\\Games\\a."},
      {"\\\\?\\C:\\Games\\..\\x", "\\\\?\\C:\\Games\\..\\x"},
      {"\\\\?\\C:\\a<b", "\\\\?\\C:\\a<b"},
      {"\\\\?\\UNC\\server\\share", "\\\\?\\UNC\\server\\share"},
      {"/home/p/games", "/home/p/games"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(simplify_verbatim(in), out) << in;

  // Without the prefix this would be 3 + 200 + 1 + 60 = 264 characters, more than the 260 of
  // MAX_PATH, so the prefix stays.
  std::string long_path = "\\\\?\\C:\\" + std::string(200, 'a') + "\\" + std::string(60, 'b');
  EXPECT_EQ(simplify_verbatim(long_path), long_path);
}

TEST(Utf8, RefusesMalformedSequences) {
  EXPECT_TRUE(is_valid_utf8("Öffnen – ✓ 😀"));
  // In turn: a byte UTF-8 never uses, a lead byte alone, an overlong slash, a surrogate and a
  // value above U+10FFFF.
  for (const char* bad : {"\xff", "\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
    EXPECT_FALSE(is_valid_utf8(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel::platform

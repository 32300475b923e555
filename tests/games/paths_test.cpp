/*
 * Table tests for the two functions that turn manifest text into paths: one yields a single
 * version folder name, the other a relative file path. Both take slash and backslash as separators
 * and refuse roots, drive prefixes, ".." parts and embedded NULs. The loops check either the
 * resulting name or path, or the one fixed error text.
 */
#include "games/paths.hpp"

#include <gtest/gtest.h>

namespace quorvel::games {
namespace {

struct NameCase {
  // A std::string rather than a C string, so that a row can hold a NUL: the length 5 keeps all of
  // "1.0\0x", which would otherwise end at "1.0".
  std::string input;
  std::optional<std::string> folder;  // none: refused
};

// Separators at the end are dropped, but one before or inside the name refuses it, and so does a
// leading "./". The ".old" rule also sees through the ending: "1.0.Old/" is refused.
TEST(VersionFolderName, TakesExactlyOneNormalName) {
  const NameCase cases[] = {
      {"1.2.0", "1.2.0"},
      {"1.2.0/", "1.2.0"},
      {"1.2.0\\", "1.2.0"},
      {"1.2.0//", "1.2.0"},
      {"CON", "CON"},  // a plain name on this platform
      {"v 1.0 (beta)", "v 1.0 (beta)"},
      {"1.2/0", std::nullopt},
      {"1.2\\0", std::nullopt},
      {"./1.2.0", std::nullopt},
      {"/1.2.0", std::nullopt},
      {"\\1.2.0", std::nullopt},
      {"C:1.2.0", std::nullopt},
      {"C:\\x", std::nullopt},
      {"\\\\?\\C:\\x", std::nullopt},
      {"\\\\server\\share", std::nullopt},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"../1.2.0", std::nullopt},
      {"..\\x", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {"", std::nullopt},
      {"/", std::nullopt},
      {std::string("1.0\0x", 5), std::nullopt},
      // The launcher's own staging folder, in any letter case.
      {".staging", std::nullopt},
      {".staging/", std::nullopt},
      {".STAGING", std::nullopt},
      {"staging", "staging"},
      // The name of another version's backup during its swap, in any letter case.
      {"1.0.old", std::nullopt},
      {"1.0.OLD", std::nullopt},
      {"1.0.Old/", std::nullopt},
      {".old", std::nullopt},
      {".staging.old", std::nullopt},
      {"1.0.older", "1.0.older"},
      {"1.0old", "1.0old"},
      {"old", "old"},
  };
  for (const auto& c : cases) {
    auto got = version_folder_name(c.input);
    if (c.folder) {
      ASSERT_TRUE(got.has_value()) << c.input;
      EXPECT_EQ(*got, *c.folder) << c.input;
    } else {
      // The message may read *got because it is built only when the assertion fails, which means a
      // value is there.
      ASSERT_FALSE(got.has_value()) << c.input << " gave " << *got;
      EXPECT_EQ(got.error(), "Manifest enthält einen ungültigen Versionsnamen");
    }
  }
}

struct PathCase {
  std::string input;
  std::optional<std::string> relative;  // joined with "/", the separator here
};

// Empty and "." parts vanish, while ".." is refused even where it would stay inside, as in
// "a/../b". Names that merely contain dots, such as "..a", are kept.
TEST(SafeRelativePath, KeepsOnlyPlainNames) {
  const PathCase cases[] = {
      {"bin/./game.exe", "bin/game.exe"},
      {"./bin//game.exe", "bin/game.exe"},
      {"bin\\game.exe", "bin/game.exe"},
      {".\\data\\", "data"},
      {"a/b/c.pak", "a/b/c.pak"},
      {"CON", "CON"},
      {"..a/b..", "..a/b.."},
      {"", std::nullopt},
      {".", std::nullopt},
      {"./", std::nullopt},
      {"../x", std::nullopt},
      {"..\\x", std::nullopt},
      {"a/../b", std::nullopt},
      {"a\\..\\b", std::nullopt},
      {"a/..", std::nullopt},
      {"/a", std::nullopt},
      {"\\a", std::nullopt},
      {"C:/a", std::nullopt},
      {"C:\\x", std::nullopt},
      {"c:a", std::nullopt},
      {"\\\\server\\share\\a", std::nullopt},
      {"//server/share/a", std::nullopt},
      {"\\\\?\\C:\\x", std::nullopt},
      {std::string("a\0/b", 4), std::nullopt},
  };
  for (const auto& c : cases) {
    auto got = safe_relative_path(c.input);
    if (c.relative) {
      ASSERT_TRUE(got.has_value()) << c.input;
      // Compares the text, since fs::path equality would treat "bin//game.exe" and "bin/game.exe"
      // as the same.
      EXPECT_EQ(got->native(), *c.relative) << c.input;
      EXPECT_TRUE(got->is_relative());
    } else {
      ASSERT_FALSE(got.has_value()) << c.input << " gave " << got->native();
      EXPECT_EQ(got.error(), "Manifest enthält einen ungültigen Dateipfad");
    }
  }
}

}  // namespace
}  // namespace quorvel::games

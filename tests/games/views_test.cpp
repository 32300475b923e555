// The game views as the page receives them, written from their field tables.
#include "games/views.hpp"

#include <gtest/gtest.h>

namespace quorvel::games {
namespace {

// Absence is written in two ways: a missing cover drops its key, while a missing tagline or
// description keeps the key with null. The first game has none of the three and the second has all
// of them.
TEST(ViewJson, GameViewsLeaveOutAbsentCoverAndWriteNullTexts) {
  std::vector<GameView> games = {
      {1, "Alpha", "alpha", std::nullopt, std::nullopt, std::nullopt, false},
      {-2, "Beta", "beta", "https://cdn.test/b.png", "Tag", "Desc", true},
  };
  EXPECT_EQ(
      app::encode_json(games),
      R"([{"id":1,"name":"Alpha","slug":"alpha","tagline":null,"description":null,"publicPage":false},)"
      R"({"id":-2,"name":"Beta","slug":"beta","cover":"https://cdn.test/b.png","tagline":"Tag","description":"Desc","publicPage":true}])");
  EXPECT_EQ(app::encode_json(std::vector<GameView>{}), "[]");
}

TEST(ViewJson, GameVersionViewsLeaveOutTheirFourOptionalKeys) {
  // The id lies above the 32-bit range and must come out in full. The seven values given leave the
  // optional members empty.
  GameVersionView bare{5000000000, 1, "alpha", "1.0", "alpha-1-0", "bin/game", "live"};
  GameVersionView dated = bare;
  // Sets just the last optional key, which shows that its comma does not depend on the three
  // before it.
  dated.created_at = "2024-05-01T12:00:00+02:00";
  GameVersionView full = bare;
  full.operating_system = "linux";
  full.architecture = "x86_64";
  full.release_notes = "Neu";
  full.created_at = "2024-05-01T12:00:00Z";
  // Left without the closing brace, so that each case can append its optional keys and close the
  // object itself.
  const std::string head =
      R"({"id":5000000000,"gameId":1,"gameSlug":"alpha","name":"1.0","slug":"alpha-1-0","launchExecutable":"bin/game","channel":"live")";
  EXPECT_EQ(app::encode_json(std::vector<GameVersionView>{bare}), "[" + head + "}]");
  EXPECT_EQ(app::encode_json(std::vector<GameVersionView>{dated}),
            "[" + head + R"(,"createdAt":"2024-05-01T12:00:00+02:00"}])");
  EXPECT_EQ(
      app::encode_json(std::vector<GameVersionView>{full}),
      "[" + head +
          R"(,"operatingSystem":"linux","architecture":"x86_64","releaseNotes":"Neu","createdAt":"2024-05-01T12:00:00Z"}])");
}

TEST(ViewJson, ManifestEntriesAndLongResults) {
  EXPECT_EQ(
      app::encode_json(std::vector<ManifestEntryView>{{"a.bin", "ab", 1}, {"dir\\b.bin", "cd", 4294967296}}),
      R"([{"fileName":"a.bin","hash":"ab","size":1},{"fileName":"dir\\b.bin","hash":"cd","size":4294967296}])");
  // Beyond the buffer's first 128 bytes nothing changes in the output.
  std::vector<ManifestEntryView> many(
      6, ManifestEntryView{"file-with-a-long-name.pak", std::string(64, 'f'), 7});
  // One entry takes 123 characters, so six of them with five commas and two brackets make 745. The
  // 128-byte mark already falls into the second entry.
  std::string expected = "[";
  for (int i = 0; i < 6; ++i) {
    expected += (i ? "," : "") + std::string(R"({"fileName":"file-with-a-long-name.pak","hash":")") +
                std::string(64, 'f') + R"(","size":7})";
  }
  expected += "]";
  EXPECT_GT(expected.size(), 300u);
  EXPECT_EQ(app::encode_json(many), expected);
}

}  // namespace
}  // namespace quorvel::games

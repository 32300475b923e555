#include "ipc/encoding.hpp"

#include <gtest/gtest.h>

#include "app/local_commands.hpp"
#include "app/view_json.hpp"

namespace quorvel::ipc {
namespace {

using games::GameVersionView;
using games::GameView;
using games::ManifestEntryView;

TEST(EncodingTest, ScalarsAndTexts) {
  EXPECT_EQ(encode_null(), "null");
  EXPECT_EQ(encode_integer(-42), "-42");
  EXPECT_EQ(encode_integer(9007199254740993), "9007199254740993");
  EXPECT_EQ(encode_texts({}), "[]");
  EXPECT_EQ(encode_texts({"a@b.de", "spieler"}), R"(["a@b.de","spieler"])");
  // Quote, backslash and line feed escaped; byte 1 as \u0001; "/" and UTF-8 as they stand.
  EXPECT_EQ(encode_text("\"\\\n\x01/\xC3\xBC\t\b\f\r\x1f"), "\"\\\"\\\\\\n\\u0001/\xC3\xBC\\t\\b\\f\\r\\u001f\"");
}

TEST(EncodingTest, GameViewsLeaveOutAbsentCoverAndWriteNullTexts) {
  std::vector<GameView> games = {
      {1, "Alpha", "alpha", std::nullopt, std::nullopt, std::nullopt, false},
      {-2, "Beta", "beta", "https://cdn.test/b.png", "Tag", "Desc", true},
  };
  EXPECT_EQ(encode_game_views(games),
            R"([{"id":1,"name":"Alpha","slug":"alpha","tagline":null,"description":null,"publicPage":false},)"
            R"({"id":-2,"name":"Beta","slug":"beta","cover":"https://cdn.test/b.png","tagline":"Tag","description":"Desc","publicPage":true}])");
  EXPECT_EQ(encode_game_views({}), "[]");
}

TEST(EncodingTest, GameVersionViewsLeaveOutTheirFourOptionalKeys) {
  GameVersionView bare{5000000000, 1, "alpha", "1.0", "alpha-1-0", "bin/game", "live"};
  GameVersionView dated = bare;
  dated.created_at = "2024-05-01T12:00:00+02:00";
  GameVersionView full = bare;
  full.operating_system = "linux";
  full.architecture = "x86_64";
  full.release_notes = "Neu";
  full.created_at = "2024-05-01T12:00:00Z";
  const std::string head =
      R"({"id":5000000000,"gameId":1,"gameSlug":"alpha","name":"1.0","slug":"alpha-1-0","launchExecutable":"bin/game","channel":"live")";
  EXPECT_EQ(encode_game_version_views({bare}), "[" + head + "}]");
  EXPECT_EQ(encode_game_version_views({dated}), "[" + head + R"(,"createdAt":"2024-05-01T12:00:00+02:00"}])");
  EXPECT_EQ(encode_game_version_views({full}),
            "[" + head +
                R"(,"operatingSystem":"linux","architecture":"x86_64","releaseNotes":"Neu","createdAt":"2024-05-01T12:00:00Z"}])");
}

TEST(EncodingTest, ManifestEntriesAndLongResults) {
  EXPECT_EQ(encode_manifest_entry_views({{"a.bin", "ab", 1}, {"dir\\b.bin", "cd", 4294967296}}),
            R"([{"fileName":"a.bin","hash":"ab","size":1},{"fileName":"dir\\b.bin","hash":"cd","size":4294967296}])");
  // Beyond the buffer's first 128 bytes nothing changes in the output.
  std::vector<ManifestEntryView> many(6, ManifestEntryView{"file-with-a-long-name.pak", std::string(64, 'f'), 7});
  std::string expected = "[";
  for (int i = 0; i < 6; ++i) {
    expected += (i ? "," : "") + std::string(R"({"fileName":"file-with-a-long-name.pak","hash":")") +
                std::string(64, 'f') + R"(","size":7})";
  }
  expected += "]";
  EXPECT_GT(expected.size(), 300u);
  EXPECT_EQ(encode_manifest_entry_views(many), expected);
}

TEST(EncodingTest, UpdateContextKeysInOrder) {
  EXPECT_EQ(app::json_write_update_context({"nsis", true}), R"({"installKind":"nsis","gameRunning":true})");
  EXPECT_EQ(app::json_write_update_context({"other", false}), R"({"installKind":"other","gameRunning":false})");
}

TEST(EncodingTest, ReplyKeepsErrorTextsAndEncodesValues) {
  EXPECT_EQ(*reply(std::expected<void, std::string>{}), "null");
  EXPECT_EQ(reply(std::expected<void, std::string>(std::unexpected("Fehler"))).error(), "Fehler");
  EXPECT_EQ(*reply(std::expected<int64_t, std::string>(7), encode_integer), "7");
  EXPECT_EQ(reply(std::expected<int64_t, std::string>(std::unexpected("kaputt")), encode_integer).error(), "kaputt");
}

TEST(EncodingTest, TheSignedInUserOfTheAccountCommands) {
  EXPECT_EQ(app::encode_json(std::vector<std::string>{"a@b.de", "J\u00f6rg \"J\"\x01"}),
            "[\"a@b.de\",\"J\xC3\xB6rg \\\"J\\\"\\u0001\"]");
}

}  // namespace
}  // namespace quorvel::ipc

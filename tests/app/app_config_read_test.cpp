// Reading config.json: required keys of installed versions, the defaulted list, path
// strings, and the reader's failure texts with their positions.
#include <gtest/gtest.h>

#include <string>

#include "app/app_config.hpp"

namespace app = quorvel::app;

namespace {

// Turns both results into one string, so the table below compares texts only and an unexpected
// success shows up as "ok".
std::string outcome(std::string_view text) {
  auto read = app::parse_app_config(text);
  return read ? "ok" : read.error().text();
}

// In the raw string each `\\` is a JSON escape for one backslash, and in the expected C++ literals
// it is one backslash too, so the paths compare equal. The keys gameId, versionSlug and
// versionName are spelled differently from the snake_case used for the member game_id.
TEST(AppConfigRead, ReadsTheSavedForm) {
  const auto config = app::parse_app_config(R"({
  "download_dir": "C:\\Games\\Quorvel",
  "installs": [
    {
      "server": "https://api.example.test",
      "gameId": 7,
      "platform": "windows-x86_64",
      "versionSlug": "v1-2",
      "versionName": "1.2 \"Frost\"",
      "path": "C:\\Games\\Quorvel\\7"
    }
  ]
})");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->download_dir, std::filesystem::path("C:\\Games\\Quorvel"));
  ASSERT_EQ(config->installs.size(), 1u);
  // Initialised by position, in the same order as the keys above.
  const app::InstalledVersion expected{
      "https://api.example.test", 7, "windows-x86_64", "v1-2", "1.2 \"Frost\"", "C:\\Games\\Quorvel\\7"};
  EXPECT_EQ(config->installs[0], expected);
}

// A missing `download_dir` and a null one both mean that no folder is set. Unknown keys are
// skipped with all they contain, at the top level as well as inside a record, and a negative id is
// a valid one.
TEST(AppConfigRead, EmptyNullAndUnknown) {
  EXPECT_EQ(app::parse_app_config("{}").value(), app::AppConfig{});
  EXPECT_EQ(app::parse_app_config(R"({"download_dir":null,"installs":[]})").value(), app::AppConfig{});
  const auto skipped =
      app::parse_app_config(R"({"theme":{"dark":[1,2]},"installs":[{"server":"s","gameId":-1,"platform":"p",)"
                            R"("versionSlug":"vs","versionName":"vn","path":"/x","extra":null}]})");
  ASSERT_TRUE(skipped) << skipped.error().text();
  EXPECT_EQ(skipped->installs.at(0).game_id, -1);
}

// The position tells how far the reader had got. Scalars are reported at their last character: in
// `{"download_dir":5}` the 5 is column 17. Sequences and maps are reported just before their
// opening bracket, so `["a"]` in the same place gives column 16. A newline starts the column count
// again.
TEST(AppConfigRead, Failures) {
  // This prefix is 36 characters long, so a wrong id of n characters is reported at column 36 + n:
  // `7.0` at 39 and the 19 digits of 9223372036854775808 at 55. That number is one above the
  // largest i64 and must be refused, not wrapped.
  const std::string record_head = R"({"installs":[{"server":"s","gameId":)";
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"null", "invalid type: null, expected struct AppConfig at line 1 column 4"},
      {R"({"download_dir":5})", "invalid type: integer `5`, expected path string at line 1 column 17"},
      {R"({"download_dir":["a"]})", "invalid type: sequence, expected path string at line 1 column 16"},
      {R"({"installs":null})", "invalid type: null, expected a sequence at line 1 column 16"},
      {R"({"installs":{}})", "invalid type: map, expected a sequence at line 1 column 12"},
      {R"({"installs":[null]})", "invalid type: null, expected struct InstalledVersion at line 1 column 17"},
      // Every key of a record is required; the first missing one in declaration order is
      // named at the closing brace.
      {record_head + R"(7,"platform":"p","versionSlug":"v","versionName":"n"}]})",
       "missing field `path` at line 1 column 89"},
      {R"({"installs":[{"path":"/x"}]})", "missing field `server` at line 1 column 26"},
      {R"({"installs":[{"server":"s","path":"/x"}  ]})", "missing field `gameId` at line 1 column 39"},
      {record_head + R"(7.0}]})", "invalid type: floating point `7.0`, expected i64 at line 1 column 39"},
      {record_head + R"(9223372036854775808}]})",
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 55"},
      {record_head + R"("7"}]})", "invalid type: string \"7\", expected i64 at line 1 column 39"},
      {R"({"installs":[{"server":null}]})", "invalid type: null, expected a string at line 1 column 27"},
      {record_head + R"(7,"path":5}]})",
       "invalid type: integer `5`, expected path string at line 1 column 46"},
      {R"({"installs":[],"installs":[]})", "duplicate field `installs` at line 1 column 25"},
      {R"({"download_dir":null,"download_dir":"x"})", "duplicate field `download_dir` at line 1 column 35"},
      {"{}\n{}", "trailing characters at line 2 column 1"},
      {"{\n  \"download_dir\": \"a\",\n}", "trailing comma at line 3 column 1"},
      // The array form: `installs` may be left out at the end, `download_dir` not.
      {"[]", "invalid length 0, expected struct AppConfig with 2 elements at line 1 column 2"},
      {R"([null,[["s",1]]])",
       "invalid length 2, expected struct InstalledVersion with 6 elements at line 1 column 14"},
      {R"([null,[],1])", "trailing characters at line 1 column 10"},
  };
  // The input is printed on failure, as the rows have no names.
  for (const auto& c : cases) EXPECT_EQ(outcome(c.text), c.expected) << c.text;
}

// Structs may also be written as arrays, with the values in declaration order: folder then
// installs, and for a record server, id, platform, slug, name, path. A lone `[null]` is enough,
// because the list falls back to empty.
TEST(AppConfigRead, ArrayForm) {
  EXPECT_EQ(app::parse_app_config("[null]").value(), app::AppConfig{});
  const auto config = app::parse_app_config(R"(["/games",[["s",3,"p","vs","vn","/games/3"]]])");
  ASSERT_TRUE(config) << config.error().text();
  EXPECT_EQ(config->download_dir, std::filesystem::path("/games"));
  EXPECT_EQ(config->installs.at(0).path, std::filesystem::path("/games/3"));
  EXPECT_EQ(config->installs.at(0).game_id, 3);
}

}  // namespace

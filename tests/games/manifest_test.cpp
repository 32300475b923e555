/*
 * Tests manifest handling at three levels: turning one server entry into a view, adding up file
 * sizes, and the commands that read a served manifest or the configured installs. The first two
 * levels use literal values and no server. The command tests register their routes, call start()
 * and then run the coroutine, comparing either the values or the player's error text.
 */
#include "games/manifest.hpp"

#include <gtest/gtest.h>

#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;

TEST(ManifestEntryFromResponse, PresenceOnlyInCheckOrder) {
  using api::records::ManifestEntry;
  // Each row fills in one field more, so the message shows which check comes first: the second row
  // lacks both hash and size, yet the hash is reported.
  const std::pair<ManifestEntry, const char*> cases[] = {
      {{std::nullopt, "ab", 1}, "Manifest entry is missing a file name"},
      {{"a", std::nullopt, std::nullopt}, "Manifest entry is missing a hash"},
      {{"a", "ab", std::nullopt}, "Manifest entry is missing a file size"},
  };
  for (const auto& [entry, message] : cases) {
    auto got = manifest_entry_from_response(entry);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text(), message);
  }
  // Presence is the only rule here: empty strings and a size of -5 pass through unchanged.
  EXPECT_EQ(manifest_entry_from_response({"", "", -5}), (ManifestEntryView{"", "", -5}));
}

TEST(ManifestTotal, OverflowIsAnInvalidManifest) {
  EXPECT_EQ(manifest_total({{"a", "", 3}, {"b", "", 4}}), 7);
  EXPECT_EQ(manifest_total({}), 0);
  // The sum leaves the int64 range upwards here and downwards in the next line. Signed overflow is
  // undefined in C++, so it has to be caught before the addition.
  EXPECT_EQ(manifest_total({{"a", "", INT64_MAX}, {"b", "", 1}}).error(), "Manifest ist ungültig");
  EXPECT_EQ(manifest_total({{"a", "", INT64_MIN}, {"b", "", -1}}).error(), "Manifest ist ungültig");
}

struct ManifestCommandTest : GamesFixture {};

TEST_F(ManifestCommandTest, ListsTheEntriesOrGivesThePlayersText) {
  serve_manifest("empty", "[]");
  serve_manifest("two",
                 R"([{"fileName":"bin\\a.exe","hash":"AB","size":2},{"fileName":"b","hash":"cd","size":0}])");
  // One incomplete entry fails the whole call, even though the entry before it is complete.
  serve_manifest("second-incomplete",
                 R"([{"fileName":"a","hash":"ab","size":1},{"fileName":"b","hash":"cd"}])");
  http().Get("/api/manifest/unauthorised", [](const httplib::Request&, httplib::Response&) {});
  start();
  EXPECT_EQ(run(api_get_manifest(state(), "empty")), std::vector<ManifestEntryView>{});
  EXPECT_EQ(run(api_get_manifest(state(), "two")),
            (std::vector<ManifestEntryView>{{"bin\\a.exe", "AB", 2}, {"b", "cd", 0}}));
  EXPECT_EQ(run(api_get_manifest(state(), "second-incomplete")).error(),
            "Manifest entry is missing a file size");
  EXPECT_EQ(run(api_get_manifest(state(), "nope")).error(),
            "API request failed with status 404 Not Found: no such version");
}

TEST_F(ManifestCommandTest, InstalledVersionsOfThisServerAndPlatformWhoseFolderExists) {
  fs::create_directories(root() / "games/a");
  fs::create_directories(root() / "games/real");
  fs::create_directory_symlink(root() / "games/real", root() / "games/linked");
  testing::write_file(root() / "games/file", "x");
  start([&] {
    app::AppConfig config;
    auto add = [&](std::string server, std::string platform, std::string slug, fs::path path) {
      config.installs.push_back({std::move(server), 1, std::move(platform), slug, slug, std::move(path)});
    };
    const std::string here = api::platform_id();
    add("SERVER", here, "listed", root() / "games/a");
    add("SERVER/", here, "trailing-slash", root() / "games/a");
    add("SERVER", "windows-x86_64", "other-platform", root() / "games/a");
    add("SERVER", here, "folder-gone", root() / "games/gone");
    add("SERVER", here, "a-file", root() / "games/file");
    add("SERVER", here, "through-a-link", root() / "games/linked");
    return config;
  }());
  // The records name the server only once it is known.
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    auto config = co_await s.config->lock();
    for (auto& v : config->installs) {
      // Cuts the six letters of "SERVER" and keeps the rest, so "SERVER/" becomes the real address
      // plus a slash. That record must then be left out, because a server has to match exactly.
      if (v.server.starts_with("SERVER")) v.server = s.api_base_url + v.server.substr(6);
    }
  }(state()));
  std::vector<std::string> slugs;
  for (const auto& v : run(api_get_installed_versions(state()))) slugs.push_back(v.version_slug);
  // A link to a folder counts as a folder; a plain file or a missing path does not.
  EXPECT_EQ(slugs, (std::vector<std::string>{"listed", "through-a-link"}));
}

}  // namespace
}  // namespace quorvel::games

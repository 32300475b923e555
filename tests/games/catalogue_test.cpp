/*
 * Runs the catalogue calls against a local HTTP server and checks the views they return, the
 * queries they send and the texts they fail with. The fixture's handlers answer from its own JSON
 * strings and status, which a test sets before or between calls. Converting a single record is
 * tested without the server, by taking required fields away from a complete response. Tests that
 * use the server must call start() before running a call.
 */
#include "games/catalogue.hpp"

#include <gtest/gtest.h>

#include "api/platform_id.hpp"
#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

using api::records::GameResponse;
using api::records::GameVersionResponse;

struct CatalogueTest : GamesFixture {
  std::string games_json = "[]", versions_json = "[]";
  int status = 200;

  // The handlers read the JSON strings and the status when a request arrives, not when they are
  // registered. That is why tests can change them after start() and see the new answer on the next
  // call.
  CatalogueTest() {
    auto answer = [this](const std::string& body) {
      // The name is copied into the handler because the parameter refers to a temporary that is
      // gone by the time a request comes in.
      return [this, body_of = body](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(status == 200 ? (body_of == "games" ? games_json : versions_json) : "boom",
                        status == 200 ? "application/json" : "text/plain");
      };
    };
    http().Get("/api/games", answer("games"));
    http().Get("/api/games/versions", answer("versions"));
    // The optional minus sign lets negative ids reach the handler; the query test asks for game
    // -3.
    http().Get(R"(/api/games/(-?\d+)/versions/history)", answer("versions"));
  }
  // Needs at least one request to have been made, since back() on an empty list is undefined.
  std::multimap<std::string, std::string> last_query() { return requests().back().query; }
};

// Carries just the required fields, so stripping one leaves exactly one reason to fail.
GameResponse full_game() {
  GameResponse g;
  g.id = 1;
  g.name = "Sternenfall";
  g.slug = "sternenfall";
  return g;
}

GameVersionResponse full_version() {
  GameVersionResponse v;
  v.id = 11;
  v.game_id = 1;
  v.game_slug = "sternenfall";
  v.name = "1.0";
  v.slug = "sternenfall-1.0";
  v.launch_executable = "bin/game.exe";
  return v;
}

TEST(GameFromResponse, RequiredFieldsInCheckOrder) {
  // Where two fields are stripped, the message shows which is checked first: id before name, and
  // name before slug. Swapping the checks would change the text a caller sees.
  const std::pair<std::function<void(GameResponse&)>, const char*> cases[] = {
      {[](GameResponse& g) {
         g.id.reset();
         g.name.reset();
       },
       "Game response is missing an id"},
      {[](GameResponse& g) {
         g.name.reset();
         g.slug.reset();
       },
       "Game response is missing a name"},
      {[](GameResponse& g) { g.slug.reset(); }, "Game response is missing a slug"},
  };
  for (const auto& [strip, message] : cases) {
    GameResponse g = full_game();
    strip(g);
    auto got = game_from_response(std::move(g));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text(), message);
  }
  auto minimal = game_from_response(full_game());
  ASSERT_TRUE(minimal.has_value());
  // An absent flag reads as false, so a game counts as public only when the server says so.
  EXPECT_FALSE(minimal->public_page);
  EXPECT_EQ(minimal->tagline, std::nullopt);
}

TEST(GameVersionFromResponse, RequiredFieldsInCheckOrder) {
  // The launch executable is checked as well, although a missing one says nothing about order
  // here. Stripping id and slug must report the id, and stripping name and slug must report the
  // name.
  const std::pair<std::function<void(GameVersionResponse&)>, const char*> cases[] = {
      {[](GameVersionResponse& v) {
         v.id.reset();
         v.slug.reset();
       },
       "Game version response is missing an id"},
      {[](GameVersionResponse& v) { v.game_id.reset(); }, "Game version response is missing a game id"},
      {[](GameVersionResponse& v) { v.game_slug.reset(); }, "Game version response is missing a game slug"},
      {[](GameVersionResponse& v) {
         v.name.reset();
         v.slug.reset();
       },
       "Game version response is missing a name"},
      {[](GameVersionResponse& v) { v.slug.reset(); }, "Game version response is missing a slug"},
      {[](GameVersionResponse& v) { v.launch_executable.reset(); },
       "Game version response is missing a launch executable"},
  };
  for (const auto& [strip, message] : cases) {
    GameVersionResponse v = full_version();
    strip(v);
    auto got = game_version_from_response(std::move(v));
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error().text(), message);
  }
}

TEST_F(CatalogueTest, GamesWithTheirCoversResolved) {
  // The four covers are a rooted path, an absolute address, an empty string and a relative path.
  // Both kinds of path are joined to the server's base with a single slash, the absolute address
  // stays as it is, and the empty one becomes no cover.
  games_json = R"([
    {"id":1,"name":"A","slug":"a","cover":"/covers/a.png","tagline":null,"description":"d","publicPage":true},
    {"id":2,"name":"B","slug":"b","cover":"https://cdn.example/b.png"},
    {"id":3,"name":"C","slug":"c","cover":""},
    {"id":4,"name":"D","slug":"d","cover":"covers/d.png","publicPage":null}])";
  start();
  auto games = run(api_get_games(state()));
  ASSERT_TRUE(games.has_value()) << games.error();
  ASSERT_EQ(games->size(), 4u);
  EXPECT_EQ((*games)[0], (GameView{1, "A", "a", base_url() + "/covers/a.png", std::nullopt, "d", true}));
  EXPECT_EQ((*games)[1].cover, "https://cdn.example/b.png");
  EXPECT_EQ((*games)[2].cover, std::nullopt);
  EXPECT_EQ((*games)[3].cover, base_url() + "/covers/d.png");
  EXPECT_FALSE((*games)[3].public_page);
}

TEST_F(CatalogueTest, TheFirstIncompleteRecordFailsTheWholeList) {
  // The second record lacks a slug and the third lacks a name as well. Getting the slug message
  // shows that conversion stops at the second record and returns no partial list.
  games_json = R"([{"id":1,"name":"A","slug":"a"},{"id":2,"name":"B"},{"id":3}])";
  // Name and slug are both absent here, and the name is reported.
  versions_json = R"([{"id":1,"gameId":1,"gameSlug":"a","launchExecutable":"x"}])";
  start();
  auto games = run(api_get_games(state()));
  ASSERT_FALSE(games.has_value());
  EXPECT_EQ(games.error(), "Game response is missing a slug");
  auto versions = run(api_get_game_versions(state(), std::nullopt));
  ASSERT_FALSE(versions.has_value());
  EXPECT_EQ(versions.error(), "Game version response is missing a name");
}

TEST_F(CatalogueTest, VersionsWithChannelDefaultAndDateTimes) {
  versions_json = R"([
    {"id":1,"gameId":1,"gameSlug":"a","name":"1.0","slug":"a-1","launchExecutable":"a.exe","storagePath":"s",
     "createdAt":"2024-05-01T12:00:00Z"},
    {"id":2,"gameId":1,"gameSlug":"a","name":"1.1","slug":"a-2","launchExecutable":"a.exe","channel":"",
     "operatingSystem":"linux","architecture":"x86_64","releaseNotes":"notes","createdAt":"2024-05-01T12:00:00.5+02:00"}])";
  start();
  auto versions = run(api_get_game_versions(state(), std::nullopt));
  ASSERT_TRUE(versions.has_value()) << versions.error();
  ASSERT_EQ(versions->size(), 2u);
  // A missing channel becomes "live", but the second record's empty one stays empty: only absence
  // triggers the default.
  EXPECT_EQ((*versions)[0].channel, "live");
  // Times are rewritten into one form: "Z" becomes "+00:00" and a fraction of ".5" becomes ".500".
  // An offset such as "+02:00" is kept, not converted to UTC.
  EXPECT_EQ((*versions)[0].created_at, "2024-05-01T12:00:00+00:00");
  EXPECT_EQ((*versions)[0].release_notes, std::nullopt);
  EXPECT_EQ((*versions)[1], (GameVersionView{2, 1, "a", "1.1", "a-2", "a.exe", "", "linux", "x86_64", "notes",
                                             "2024-05-01T12:00:00.500+02:00"}));
}

TEST_F(CatalogueTest, QueriesForThisPlatformAndTheChannel) {
  start();
  using Query = std::multimap<std::string, std::string>;
  const std::string os(api::kPlatformOs), arch(api::kPlatformArch);

  ASSERT_TRUE(run(api_get_game_versions(state(), std::nullopt)));
  // Comparing the whole query also proves that no channel parameter was sent. Without a channel
  // the version list is unfiltered, while an empty string is sent as an empty value.
  EXPECT_EQ(last_query(), (Query{{"os", os}, {"architecture", arch}}));
  ASSERT_TRUE(run(api_get_game_versions(state(), "")));
  EXPECT_EQ(last_query(), (Query{{"os", os}, {"architecture", arch}, {"channel", ""}}));

  ASSERT_TRUE(run(api_get_version_history(state(), 5, std::nullopt)));
  EXPECT_EQ(requests().back().path, "/api/games/5/versions/history");
  // The history differs from the version list: with no channel given it asks for "live".
  EXPECT_EQ(last_query(), (Query{{"os", os}, {"architecture", arch}, {"channel", "live"}}));
  ASSERT_TRUE(run(api_get_version_history(state(), -3, "")));
  EXPECT_EQ(requests().back().path, "/api/games/-3/versions/history");
  EXPECT_EQ(last_query().find("channel")->second, "");
  // Checks the raw request target too, so that the empty value is really written out as
  // "channel=".
  EXPECT_TRUE(requests().back().target.find("channel=") != std::string::npos);

  ASSERT_TRUE(run(api_get_available_channels(state())));
  EXPECT_EQ(last_query(), (Query{{"os", os}, {"architecture", arch}}));
}

TEST_F(CatalogueTest, ChannelsFromAllVersions) {
  start();
  // The last record has no channel and these records lack required fields such as the name, yet
  // the call succeeds: listing channels does not need complete versions.
  versions_json = R"([{"channel":"beta"},{"channel":"live"},{"channel":"beta"},{"id":4}])";
  EXPECT_EQ(run(api_get_available_channels(state())), (std::vector<std::string>{"beta", "live"}));
  versions_json = "[]";
  EXPECT_EQ(run(api_get_available_channels(state())), (std::vector<std::string>{"live"}));
}

TEST_F(CatalogueTest, FailedAnswersGiveThePlayersText) {
  start();
  // A 401 gives a fixed text asking the player to sign in again, and the server's "boom" is not
  // shown. Other failures, like the 500 below, carry the status, its reason phrase and the body.
  status = 401;
  EXPECT_EQ(run(api_get_games(state())).error(), "Sitzung abgelaufen. Bitte melde dich erneut an.");
  EXPECT_EQ(run(api_get_available_channels(state())).error(),
            "Sitzung abgelaufen. Bitte melde dich erneut an.");
  status = 500;
  EXPECT_EQ(run(api_get_version_history(state(), 1, std::nullopt)).error(),
            "API request failed with status 500 Internal Server Error: boom");
}

}  // namespace
}  // namespace quorvel::games

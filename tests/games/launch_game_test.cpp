/*
 * Runs real launches against the fixture's server and checks what each outcome leaves behind: the
 * returned text, the table of running games, the requests sent and, for a started game, its own
 * report. The tests follow a launch through its stages, from the local checks over the
 * authorisation and the path check to the opening of the session and the start of the process. A
 * failure must leave no table entry, and a session that was already opened must be stopped again.
 * Most cases replace a server answer first and then launch.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <future>

#include "games/launch.hpp"
#include "games/paths.hpp"
#include "launch_fixture.hpp"
#include "support/scoped_env.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using Result = std::expected<void, std::string>;

// Builds the error result in the type launch() returns, so that a comparison covers both the
// failure and its text.
Result failed(std::string_view text) { return std::unexpected(std::string(text)); }

struct LaunchTest : LaunchFixture {};

TEST_F(LaunchTest, NotInstalledOrRunningAnswersWithoutAskingTheServer) {
  const auto folder = make_game("elsewhere");
  add_install(app::InstalledVersion{base_url() + "/", 1, api::platform_id(), "g-1.0", "x", folder});
  add_install(app::InstalledVersion{base_url(), 2, "windows-x86_64", "g-1.0", "x", folder});
  install(3);
  // Enters game 3 as running under session 77 without starting a process. The final table check
  // shows that the refused launch left this entry as it was.
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    auto games = co_await s.running_games->lock();
    (*games)[3] = 77;
  }(state()));

  struct Case {
    int64_t game_id;
    std::string_view text;
  };
  for (const Case& c : {Case{1, kNotInstalledText},  // another server (a trailing "/" differs)
                        Case{2, kNotInstalledText},  // another platform
                        Case{4, kNotInstalledText},  // nothing at all
                        Case{3, kAlreadyRunningText}}) {
    EXPECT_EQ(launch(c.game_id), failed(c.text)) << c.game_id;
  }
  // All four refusals must come from the configuration and the table alone.
  EXPECT_TRUE(requests().empty());
  EXPECT_EQ(table(), (app::RunningGames{{3, 77}}));
}

TEST_F(LaunchTest, StartsTheAuthorisedExecutableInTheInstalledFolderWithTheSessionVariables) {
  // The first record of the game is launched; the executable comes from the authorisation.
  const auto folder = install(7, "g-1.0");
  // A launch of this second record would leave the first folder without a report, and the lookups
  // below would fail.
  install(7, "g-0.9");
  // The "." in the path is harmless: it still names bin/game.sh inside the version folder, so the
  // launch must accept it.
  on_authorize([](const httplib::Request&) { return authorisation(version_json("bin/./game.sh", 501)); });
  // A descriptor the launcher leaves open across exec must still not reach the game.
  const int leaked = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(leaked, 0);

  ASSERT_EQ(launch(7), Result{});
  const auto seen = report(folder);
  ::close(leaked);

  // The working folder is the version folder, not the bin folder that holds the executable.
  EXPECT_EQ(seen.at("cwd"), folder.string());
  EXPECT_EQ(seen.at("api"), base_url());
  EXPECT_EQ(seen.at("ticket"), "tk-900");
  // 0, 1 and 2, and the one ls opened itself to read the list.
  EXPECT_EQ(seen.at("fds"), "0 1 2 3 ");
  // The fixture wrote the script without execute permission, so the launch itself has to add it.
  EXPECT_TRUE((fs::status(folder / "bin/game.sh").permissions() & fs::perms::owner_exec) != fs::perms::none);
  EXPECT_EQ(table(), (app::RunningGames{{7, 900}}));

  // The script may already have ended, so the session's stop can follow as a third request.
  const auto sent = requests();
  ASSERT_GE(sent.size(), 2u);
  EXPECT_EQ(sent[0].method + " " + sent[0].path, "GET /api/games/versions/g-1.0/authorize");
  EXPECT_EQ(sent[1].method + " " + sent[1].path, "POST /api/playtime/start");
  // The 501 comes from the authorisation, which is why that request has to be the first of the
  // two.
  EXPECT_EQ(sent[1].body, R"({"gameVersionId":501})");
}

TEST_F(LaunchTest, TheTicketDecidesBothVariablesTogether) {
  // A variable the launcher itself inherited never reaches the game on its own.
  env().set("QUORVEL_TICKET", "stale").set("QUORVEL_API_URL", "http://stale");
  struct Case {
    std::string name;
    nlohmann::json answer;
    std::string api;
    std::string ticket;
  };
  // An empty ticket is still a ticket, so both variables are set, the ticket to an empty string.
  // With null or no ticket neither is set, and the stale values from the launcher's environment
  // must be gone as well.
  const std::vector<Case> cases = {
      {"empty ticket", {{"sessionId", 900}, {"gameTicket", ""}}, "api", "ticket"},
      {"null ticket", {{"sessionId", 901}, {"gameTicket", nullptr}}, "api unset", "ticket unset"},
      {"no ticket", {{"sessionId", 902}}, "api unset", "ticket unset"},
  };
  // Each case takes a new game id, because the game of the case before is still running and a
  // second launch of it would be refused.
  int64_t game = 10;
  for (const auto& c : cases) {
    on_start([answer = c.answer](const httplib::Request&) { return Reply{200, answer.dump()}; });
    const auto folder = install(game);
    ASSERT_EQ(launch(game), Result{}) << c.name;
    const auto seen = report(folder);
    // The expected key is either the plain name of a variable that is set or the whole line "api
    // unset" or "ticket unset".
    EXPECT_TRUE(seen.count(c.api)) << c.name;
    EXPECT_TRUE(seen.count(c.ticket)) << c.name;
    if (c.api == "api") {
      EXPECT_EQ(seen.at("api"), base_url());
      EXPECT_EQ(seen.at("ticket"), "");
    }
    ++game;
  }
}

TEST_F(LaunchTest, ARefusedExecutablePathOpensNoSession) {
  // Covers a step to the parent, an absolute path, a drive prefix, a path that enters bin and then
  // climbs two levels to end above the version folder, and an empty path.
  for (const std::string executable : {"../game.sh", "/bin/sh", "C:game.sh", "bin/../../game.sh", ""}) {
    on_authorize([executable](const httplib::Request&) { return authorisation(version_json(executable)); });
    install(7);
    EXPECT_EQ(launch(7), failed(kInvalidFilePath)) << executable;
  }
  // The path is checked after the authorisation but before the session is opened, so there is
  // nothing to stop.
  EXPECT_EQ(count("/api/playtime/start"), 0u);
  EXPECT_TRUE(table().empty());
}

TEST_F(LaunchTest, AFailedStartStopsTheNewSessionOnceAndLeavesNoEntry) {
  struct Case {
    std::string name;
    std::string executable;
    bool delete_folder;
    int stop_status;
  };
  const std::vector<Case> cases = {
      {"missing executable", "bin/missing.sh", false, 200},
      {"folder deleted on disk", "bin/game.sh", true, 200},
      {"the stop fails too", "bin/missing.sh", false, 500},
  };
  int64_t game = 20;
  // Runs in step with the fixture's counter, which starts at 900. Each case must open exactly one
  // session, or the stop path checked below would no longer match.
  int64_t session = 900;
  for (const auto& c : cases) {
    on_authorize([c](const httplib::Request&) { return authorisation(version_json(c.executable)); });
    on_stop([c](const httplib::Request&) { return Reply{c.stop_status, R"({"sessionId":1})"}; });
    const auto folder = install(game);
    // The record stays in the configuration, so the game still counts as installed and the launch
    // fails only when the process is to start.
    if (c.delete_folder) fs::remove_all(folder);
    ::testing::internal::CaptureStderr();
    const Result result = launch(game);
    const std::string warnings = ::testing::internal::GetCapturedStderr();

    ASSERT_FALSE(result) << c.name;
    // A missing executable and a missing folder give the same system error, and a failed stop does
    // not replace it.
    EXPECT_EQ(result.error(), std::string(kStartFailedPrefix) + "No such file or directory (os error 2)")
        << c.name;
    // Exactly one stop, even when it is answered with 500: it is not tried again.
    EXPECT_EQ(count("/api/playtime/stop/" + std::to_string(session)), 1u) << c.name;
    EXPECT_TRUE(table().empty()) << c.name;
    if (c.stop_status == 200) {
      EXPECT_EQ(warnings, "") << c.name;
    } else {
      // The failed stop shows up only as a warning. It names the session that was opened, 902 in
      // the third case, not the 1 in the body of the answer.
      EXPECT_EQ(warnings,
                "Warnung: Spielsitzung " + std::to_string(session) +
                    " konnte nicht beendet werden: API request failed with status 500 Internal Server "
                    "Error: {\"sessionId\":1}\n");
    }
    ++game;
    ++session;
  }
}

TEST_F(LaunchTest, ServerFailuresGiveTheirTextsAndLeaveNothingBehind) {
  struct Case {
    std::string name;
    Reply authorize;
    Reply start;
    std::string text;
  };
  const std::string version = nlohmann::json{{"version", version_json()}}.dump();
  nlohmann::json no_executable = version_json();
  no_executable.erase("launchExecutable");
  // The {} in the authorisation cases is a start answer with the default values; the expected text
  // already comes from the authorisation.
  const std::vector<Case> cases = {
      {"authorisation 401", {401, ""}, {}, "Sitzung abgelaufen. Bitte melde dich erneut an."},
      {"authorisation 403",
       {403, "Not a tester"},
       {},
       "API request failed with status 403 Forbidden: Not a tester"},
      {"no version", {200, R"({"username":"p"})"}, {}, std::string(kNoVersionText)},
      {"null version", {200, R"({"version":null})"}, {}, std::string(kNoVersionText)},
      {"no executable",
       {200, nlohmann::json{{"version", no_executable}}.dump()},
       {},
       "Game version response is missing a launch executable"},
      {"session 401", {200, version}, {401, ""}, "Sitzung abgelaufen. Bitte melde dich erneut an."},
      {"no session id", {200, version}, {200, R"({"gameTicket":"t"})"}, std::string(kNoSessionIdText)},
  };
  // One install serves all cases. If a failure left an entry in the table, the next launch would
  // answer that the game is already running.
  install(7);
  for (const auto& c : cases) {
    on_authorize([c](const httplib::Request&) { return c.authorize; });
    on_start([c](const httplib::Request&) { return c.start; });
    EXPECT_EQ(launch(7), failed(c.text)) << c.name;
  }
  // No case yields a session id, not even the one where the start is answered with 200, so there
  // is no session a stop could name.
  EXPECT_EQ(count_prefix("/api/playtime/stop"), 0u);
  EXPECT_TRUE(table().empty());
}

TEST_F(LaunchTest, TwoLaunchesOfOneGameAtOnceStartItOnce) {
  install(7);
  // The first answer is held back, widening the window in which the second launch runs.
  std::promise<void> both;
  auto both_started = both.get_future().share();
  std::atomic<int> arrived{0};
  on_authorize([&](const httplib::Request&) {
    // Only the first request waits, and for 20 s at most, so a failing test cannot hang here. The
    // handler uses locals of this test by reference, which is sound because both launches are
    // finished before they go out of scope.
    if (++arrived == 1) both_started.wait_for(std::chrono::seconds(20));
    return authorisation(version_json());
  });
  auto first = std::async(std::launch::async, [&] { return launch(7); });
  auto second = std::async(std::launch::async, [&] { return launch(7); });
  // The first launch is now past its local checks and waiting for the server, so it must already
  // have claimed the game for the second to be refused.
  wait_until([&] { return arrived.load() == 1; });
  both.set_value();
  std::vector<Result> results{first.get(), second.get()};
  // Which thread wins is not fixed, so the success is sorted to the front before the comparison.
  std::sort(results.begin(), results.end(),
            [](const Result& a, const Result& b) { return a.has_value() > b.has_value(); });
  EXPECT_EQ(results, (std::vector<Result>{Result{}, failed(kAlreadyRunningText)}));
  EXPECT_EQ(count("/api/playtime/start"), 1u);
}

TEST_F(LaunchTest, InstalledVersionSlugIsTheFirstRecordOfThisServerAndPlatform) {
  install(7, "g-1.0");
  install(7, "g-0.9");
  // Game 8 is recorded for another server only, so it must give no slug, just like game 9, which
  // has no record.
  add_install(app::InstalledVersion{"http://other", 8, api::platform_id(), "o-1", "o", root()});
  EXPECT_EQ(run(installed_version_slug(state(), 7)), "g-1.0");
  EXPECT_EQ(run(installed_version_slug(state(), 8)), std::nullopt);
  EXPECT_EQ(run(installed_version_slug(state(), 9)), std::nullopt);
}

}  // namespace
}  // namespace quorvel::games

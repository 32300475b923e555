/*
 * Runs play sessions from launch to end against a test server and checks what their background
 * tasks send and print. A launch adds the game to the table of running games and starts a
 * heartbeat loop and a watcher for the exit; the game's exit, a logout or quitting ends the
 * session with a stop request. The tests wait for request counts or for the tasks to end before
 * they compare, as the work goes on in the background. Session numbers start at 900 and rise by
 * one with each launch, so the expected routes depend on the order of launches.
 */
#include "games/play_session.hpp"

#include <signal.h>

#include "app/local_commands.hpp"
#include "launch_fixture.hpp"

namespace quorvel::games {
namespace {

using Result = std::expected<void, std::string>;

struct PlaySessionTest : LaunchFixture {
  // Fails the first `failures` requests of the route, then answers as usual.
  static std::function<Reply(const httplib::Request&)> failing_first(
      int failures, int status, std::function<Reply(const httplib::Request&)> then) {
    // Shared, because std::function copies the lambda and all copies must count together; atomic,
    // because requests may arrive on different threads.
    auto seen = std::make_shared<std::atomic<int>>(0);
    return [=](const httplib::Request& req) {
      // fetch_add gives the count before this request: with two failures, the first two requests
      // see 0 and 1 and fail, and the third sees 2 and is answered.
      if (seen->fetch_add(1) < failures) return Reply{status, ""};
      return then(req);
    };
  }
  static Reply ok(const httplib::Request&) { return Reply{200, R"({"sessionId":900})"}; }

  bool game_running() { return run(app::update_context(state())).game_running; }

  // Runs game 7 until the server has seen `heartbeats` heartbeats of its session, ends it,
  // and gives the lines written to standard error meanwhile.
  std::vector<std::string> warnings_until(size_t heartbeats);
};

// A newline at the end adds no empty line, and empty text gives an empty list, so silence compares
// equal to {}.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::vector<std::string> PlaySessionTest::warnings_until(size_t heartbeats) {
  const auto folder = install(7);
  ::testing::internal::CaptureStderr();
  const bool launched = launch(7).has_value();
  const bool beaten =
      launched && wait_until([&] { return count("/api/playtime/heartbeat/900") >= heartbeats; });
  end_game(folder);
  // Both tasks must be over before the capture is read, or a late warning would be missing from
  // the result.
  const bool ended = launched && wait_until([&] { return watcher_ended(900) && heartbeat_ended(900); });
  auto lines = lines_of(::testing::internal::GetCapturedStderr());
  // Checked only now, so that the capture has been closed whatever failed. After a failed launch
  // the waits are skipped by the && chains.
  EXPECT_TRUE(launched && beaten && ended);
  return lines;
}

TEST(WithRetries, ThreeAttemptsWithTheTwoEarlierFailuresPrinted) {
  runtime::Runtime rt(1, 1);
  struct Case {
    int failures;
    bool succeeds;
    int attempts;
  };
  // No failure needs one attempt, two failures succeed on the third, and with five the retries
  // give up after three, so failures four and five are never reached.
  for (const Case c : {Case{0, true, 1}, Case{2, true, 3}, Case{5, false, 3}}) {
    int attempts = 0;
    // Holds references to the counter and the case, which stay valid because block_on returns
    // before the loop moves on.
    const SessionAttempt attempt = [&attempts, &c]() -> boost::asio::awaitable<SessionResult> {
      ++attempts;
      if (attempts <= c.failures)
        co_return std::unexpected(api::rest::ErrorObject("kaputt " + std::to_string(attempts)));
      co_return SessionResult{};
    };
    ::testing::internal::CaptureStderr();
    const SessionResult result = rt.block_on(with_retries(attempt, std::chrono::milliseconds(1)));
    const auto lines = lines_of(::testing::internal::GetCapturedStderr());

    EXPECT_EQ(result.has_value(), c.succeeds) << c.failures;
    if (!c.succeeds) {
      // The caller gets the error of the last attempt, not of the first.
      EXPECT_EQ(result.error().text(), "kaputt 3");
    }
    EXPECT_EQ(attempts, c.attempts) << c.failures;
    std::vector<std::string> expected;
    // The third failure is returned instead of printed, so five failures still give just two
    // lines.
    for (int n = 1; n <= std::min(c.failures, 2); ++n) {
      expected.push_back("Warnung: Versuch " + std::to_string(n) + " fehlgeschlagen, wiederhole: kaputt " +
                         std::to_string(n));
    }
    EXPECT_EQ(lines, expected) << c.failures;
  }
}

TEST_F(PlaySessionTest, HeartbeatsWhileTheGameRunsAndOneStopWhenItEnds) {
  const auto folder = install(7);
  ASSERT_EQ(launch(7), Result{});
  EXPECT_TRUE(game_running());
  ASSERT_TRUE(wait_until([&] { return count("/api/playtime/heartbeat/900") >= 3; }));
  EXPECT_EQ(count_prefix("/api/playtime/stop"), 0u);

  end_game(folder);
  // The counts below are final only once both tasks have ended; until then a request could still
  // be on its way.
  ASSERT_TRUE(wait_until([&] { return watcher_ended(900) && heartbeat_ended(900); }));
  EXPECT_EQ(count("/api/playtime/stop/900"), 1u);
  EXPECT_TRUE(table().empty());
  EXPECT_FALSE(game_running());
}

TEST_F(PlaySessionTest, AHeartbeatThatSucceedsOnTheThirdAttemptPrintsOnlyTheRetryLines) {
  on_heartbeat(failing_first(2, 500, ok));
  // Failed requests count too: the third one ends the first cycle with success, and the fourth
  // shows that the loop goes on without printing more.
  const auto lines = warnings_until(4);

  const std::string failure = "API request failed with status 500 Internal Server Error";
  EXPECT_EQ(lines, (std::vector<std::string>{"Warnung: Versuch 1 fehlgeschlagen, wiederhole: " + failure,
                                             "Warnung: Versuch 2 fehlgeschlagen, wiederhole: " + failure}));
}

TEST_F(PlaySessionTest, AServerThatRefusesEveryHeartbeatIsToldAgainEveryCycle) {
  on_heartbeat([](const httplib::Request&) { return Reply{404, ""}; });
  // Two whole cycles of three attempts, and the loop still goes on.
  const auto lines = warnings_until(7);

  const std::string failure = "API request failed with status 404 Not Found";
  const std::vector<std::string> cycle = {"Warnung: Versuch 1 fehlgeschlagen, wiederhole: " + failure,
                                          "Warnung: Versuch 2 fehlgeschlagen, wiederhole: " + failure,
                                          "Warnung: Heartbeat für Sitzung 900 fehlgeschlagen: " + failure};
  ASSERT_GE(lines.size(), 6u);
  // The last cycle may have been under way when the game ended.
  for (size_t i = 0; i + 3 <= lines.size(); i += 3) {
    // Compares whole groups of three only: with eight lines, the groups at 0 and 3 are checked and
    // the last two lines are left out.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + i, lines.begin() + i + 3), cycle) << i;
  }
}

TEST_F(PlaySessionTest, TheStopAfterTheExitIsRetriedAndReportedWhenItNeverSucceeds) {
  struct Case {
    int failures;
    size_t stops;
    std::vector<std::string> lines;
  };
  const std::string failure = "API request failed with status 503 Service Unavailable";
  const std::vector<Case> cases = {
      {2,
       3,
       {"Warnung: Versuch 1 fehlgeschlagen, wiederhole: " + failure,
        "Warnung: Versuch 2 fehlgeschlagen, wiederhole: " + failure}},
      {3,
       3,
       {"Warnung: Versuch 1 fehlgeschlagen, wiederhole: " + failure,
        "Warnung: Versuch 2 fehlgeschlagen, wiederhole: " + failure,
        "Warnung: Spielsitzung 901 konnte nicht beendet werden: " + failure}},
  };
  // Game and session advance together, one launch per case: game 7 gets session 900 and game 8
  // gets 901. The second case's text names 901, so reordering the cases would break it.
  int64_t game = 7;
  int64_t session = 900;
  for (const auto& c : cases) {
    // A new handler for each case starts its failure count at zero again.
    on_stop(failing_first(c.failures, 503, ok));
    const auto folder = install(game);
    ASSERT_EQ(launch(game), Result{});
    ::testing::internal::CaptureStderr();
    end_game(folder);
    ASSERT_TRUE(wait_until([&] { return watcher_ended(session); }));
    const auto lines = lines_of(::testing::internal::GetCapturedStderr());

    EXPECT_EQ(count("/api/playtime/stop/" + std::to_string(session)), c.stops) << c.failures;
    EXPECT_EQ(lines, c.lines);
    // The game leaves the table even when no stop got through, so it does not count as running
    // afterwards.
    EXPECT_FALSE(table().contains(game));
    ++game;
    ++session;
  }
}

TEST_F(PlaySessionTest, LogoutStopsTheSessionOnceAndTheLaterExitSendsNothing) {
  const auto folder = install(7);
  ASSERT_EQ(launch(7), Result{});
  // Ends the session while the game process lives on: the stop is sent and the table emptied
  // before this returns.
  run(stop_all_sessions(state()));
  EXPECT_EQ(count("/api/playtime/stop/900"), 1u);
  EXPECT_TRUE(table().empty());
  EXPECT_FALSE(game_running());
  const size_t beats = count("/api/playtime/heartbeat/900");

  // The heartbeat loop has to end by itself here, as the game is still running; the watcher ends
  // only after the exit below.
  ASSERT_TRUE(wait_until([&] { return heartbeat_ended(900); }));
  end_game(folder);
  ASSERT_TRUE(wait_until([&] { return watcher_ended(900); }));
  EXPECT_EQ(count("/api/playtime/stop/900"), 1u);
  // Only a cycle already past its check could still reach the server.
  EXPECT_LE(count("/api/playtime/heartbeat/900"), beats + 1);
}

TEST_F(PlaySessionTest, ARelaunchAfterLogoutLeavesTheOldTasksInert) {
  const auto old_folder = install(7);
  ASSERT_EQ(launch(7), Result{});
  // Read while the old game runs, to show later that neither the logout nor the relaunch ended it.
  const pid_t old_pid = std::stoi(report(old_folder).at("pid"));
  run(stop_all_sessions(state()));
  const size_t old_beats = count("/api/playtime/heartbeat/900");

  // The old game still runs; the new launch uses the same record, so make it a new folder.
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    auto config = co_await s.config->lock();
    config->installs.clear();
  }(state()));
  const auto new_folder = install(7);
  ASSERT_EQ(launch(7), Result{});
  EXPECT_TRUE(process_alive(old_pid));

  end_game(old_folder);
  ASSERT_TRUE(wait_until([&] { return watcher_ended(900) && heartbeat_ended(900); }));
  ASSERT_TRUE(wait_until([&] { return count("/api/playtime/heartbeat/901") >= 2; }));
  // Both launches use game 7 as the key, so the old game's exit must leave the entry alone once it
  // belongs to session 901.
  EXPECT_EQ(table(), (app::RunningGames{{7, 901}}));
  EXPECT_EQ(count("/api/playtime/stop/900"), 1u);
  EXPECT_EQ(count("/api/playtime/stop/901"), 0u);
  EXPECT_LE(count("/api/playtime/heartbeat/900"), old_beats + 1);

  end_game(new_folder);
  ASSERT_TRUE(wait_until([&] { return watcher_ended(901); }));
  EXPECT_EQ(count("/api/playtime/stop/901"), 1u);
}

// The command and the tray's task quit alike.
TEST_F(PlaySessionTest, QuittingStopsEverySessionThenExitsWithZeroAndTheGamesKeepRunning) {
  for (const bool from_tray : {false, true}) {
    // The second round takes games 3 and 4, because games 1 and 2 are still running after the
    // first.
    const auto first = install(from_tray ? 3 : 1);
    const auto second = install(from_tray ? 4 : 2);
    ASSERT_EQ(launch(from_tray ? 3 : 1), Result{});
    ASSERT_EQ(launch(from_tray ? 4 : 2), Result{});
    const pid_t pids[] = {std::stoi(report(first).at("pid")), std::stoi(report(second).at("pid"))};
    // The second round starts with the two stops of the first already counted, so only the
    // difference tells what this quit sent.
    const size_t stops_before = count_prefix("/api/playtime/stop");

    std::vector<int> codes;
    size_t stops_at_exit = 0;
    // Records the code instead of exiting, and notes the stops seen at that moment: a stop sent
    // after the exit call would be missing from the number.
    ExitApp exit_app = [&](int code) {
      codes.push_back(code);
      stops_at_exit = count_prefix("/api/playtime/stop");
    };
    if (from_tray) {
      // The fixture keeps ownership of the state, so the deleter does nothing; the default one
      // would delete an object this pointer does not own.
      auto shared = std::shared_ptr<app::AppState>(&state(), [](app::AppState*) {});
      run(quit_task(shared, exit_app));
    } else {
      run(app_quit(state(), exit_app));
    }

    EXPECT_EQ(codes, std::vector<int>{0}) << from_tray;
    EXPECT_EQ(stops_at_exit - stops_before, 2u) << from_tray;
    EXPECT_TRUE(table().empty());
    for (const pid_t pid : pids) EXPECT_TRUE(process_alive(pid)) << pid;
  }
  // Ties the stops to the four sessions' own numbers, which the prefix count above does not look
  // at.
  EXPECT_EQ(count("/api/playtime/stop/900") + count("/api/playtime/stop/901") +
                count("/api/playtime/stop/902") + count("/api/playtime/stop/903"),
            4u);
}

TEST_F(PlaySessionTest, QuittingWithNoGameSendsNothing) {
  int exits = 0;
  // Any code but zero adds 100, so a total of 1 means exactly one exit, with code zero.
  run(app_quit(state(), [&](int code) { exits += code == 0 ? 1 : 100; }));
  EXPECT_EQ(exits, 1);
  EXPECT_TRUE(requests().empty());
}

}  // namespace
}  // namespace quorvel::games

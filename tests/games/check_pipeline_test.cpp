#include "games/check_pipeline.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/this_coro.hpp>
#include <chrono>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

#include "runtime/runtime.hpp"

namespace quorvel::games {
namespace {

namespace asio = boost::asio;
using Result = CheckPipeline::Result;

Result failure(const char* text) { return std::unexpected(std::string(text)); }

// A slow flush of one file does not hold up the next ones: while the first check still waits
// for its disk, the later ones run, and only a full pipeline waits for room.
TEST(CheckPipeline, LaterChecksRunWhileAnEarlierOneWaits) {
  runtime::Runtime rt(2, 8);
  std::promise<void> release_first;
  std::shared_future<void> first_released = release_first.get_future().share();
  std::latch later_done(3);
  std::atomic<int> finished = 0;
  const Result outcome = rt.block_on([&]() -> asio::awaitable<Result> {
    CheckPipeline checks(co_await asio::this_coro::executor, 4);
    checks.start([first_released, &finished]() -> Result {
      first_released.wait();
      ++finished;
      return {};
    });
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(co_await checks.make_room());
      checks.start([&]() -> Result {
        ++finished;
        later_done.count_down();
        return {};
      });
    }
    // The three later checks end although the first one has not.
    co_await runtime::run_blocking([&] { later_done.wait(); });
    EXPECT_EQ(finished.load(), 3);
    EXPECT_EQ(checks.in_flight(), 4u);
    release_first.set_value();
    // Full: room comes only with the oldest outcome.
    EXPECT_TRUE(co_await checks.make_room());
    EXPECT_LT(checks.in_flight(), 4u);
    co_return co_await checks.finish();
  }());
  EXPECT_TRUE(outcome);
  EXPECT_EQ(finished.load(), 4);
}

// Whatever order the checks end in, the failure reported is the earliest started one's, and
// nothing is still running once it is reported.
TEST(CheckPipeline, ReportsTheEarliestFailureAfterEveryCheckEnded) {
  struct Case {
    const char* name;
    std::vector<Result> outcomes;
    size_t limit;
    Result expected;
  };
  const std::vector<Case> cases = {
      {"all pass", {{}, {}, {}, {}, {}}, 2, {}},
      {"second and fourth fail", {{}, failure("b"), {}, failure("d"), {}}, 8, failure("b")},
      {"only the last fails", {{}, {}, {}, failure("e")}, 2, failure("e")},
      {"first fails while the pipeline is full", {failure("a"), failure("b"), {}, {}, {}}, 2, failure("a")},
      {"one at a time", {{}, {}, failure("c"), failure("d")}, 1, failure("c")},
  };
  runtime::Runtime rt(2, 8);
  for (const auto& c : cases) {
    std::atomic<int> running = 0;
    const Result outcome = rt.block_on([&]() -> asio::awaitable<Result> {
      CheckPipeline checks(co_await asio::this_coro::executor, c.limit);
      for (size_t i = 0; i < c.outcomes.size(); ++i) {
        Result room = co_await checks.make_room();
        if (!room) co_return room;
        ++running;
        // Later checks end first.
        const auto delay = std::chrono::milliseconds(5 * (c.outcomes.size() - i));
        checks.start([&running, delay, result = c.outcomes[i]]() -> Result {
          std::this_thread::sleep_for(delay);
          --running;
          return result;
        });
        EXPECT_LE(checks.in_flight(), c.limit);
      }
      co_return co_await checks.finish();
    }());
    EXPECT_EQ(outcome, c.expected) << c.name;
    EXPECT_EQ(running.load(), 0) << c.name << ": a check still runs after the outcome";
  }
}

// A task that ends by an exception leaves its pipeline without finish(): the checks use what
// that task's frame holds, so the pipeline outlives none of them.
TEST(CheckPipeline, GoingAwayWaitsForRunningChecks) {
  runtime::Runtime rt(2, 2);
  std::atomic<bool> ended = false;
  rt.block_on([&]() -> asio::awaitable<void> {
    {
      CheckPipeline checks(co_await asio::this_coro::executor, 2);
      checks.start([&]() -> Result {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        ended = true;
        return {};
      });
    }
    EXPECT_TRUE(ended.load());
  }());
}

TEST(CheckPipeline, AThrowingCheckIsAFailure) {
  runtime::Runtime rt(2, 2);
  const Result outcome = rt.block_on([&]() -> asio::awaitable<Result> {
    CheckPipeline checks(co_await asio::this_coro::executor, 2);
    checks.start([]() -> Result { throw std::runtime_error("disk gone"); });
    co_return co_await checks.finish();
  }());
  EXPECT_EQ(outcome, failure("background task failed"));
}

}  // namespace
}  // namespace quorvel::games

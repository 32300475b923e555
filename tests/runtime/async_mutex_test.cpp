/*
 * Runs coroutines on a Runtime to check that Locked gives its value to one holder at a time, even
 * while that holder is suspended, and that run_blocking brings a result or a failure back to the
 * awaiting coroutine. Both tests enter through block_on, which holds the test thread until the
 * coroutine has returned, so the expectations after it read settled values.
 */
#include "runtime/async_mutex.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>

#include "runtime/runtime.hpp"

namespace quorvel::runtime {
namespace {

namespace asio = boost::asio;

// Many tasks on many threads bump a counter in two steps with a yield between them; only
// mutual exclusion keeps every step pair together.
TEST(AsyncMutex, KeepsCriticalSectionsApartAcrossThreads) {
  Runtime rt(8, 2);
  Locked<std::pair<int, int>> shared;
  std::atomic<int> done = 0;
  constexpr int kTasks = 200;
  std::atomic<bool> torn = false;

  auto task = [&]() -> asio::awaitable<void> {
    for (int i = 0; i < 20; ++i) {
      // The guard lives until the end of the loop body, so the lock stays held across the wait
      // below.
      auto value = co_await shared.lock();
      value->first += 1;
      asio::steady_timer yield(co_await asio::this_coro::executor);
      yield.expires_after(std::chrono::microseconds(0));
      co_await yield.async_wait(asio::use_awaitable);
      if (value->first != value->second + 1) torn = true;
      value->second += 1;
    }
    ++done;
  };
  rt.block_on([&]() -> asio::awaitable<void> {
    for (int i = 0; i < kTasks; ++i) asio::co_spawn(rt.executor(), task(), asio::detached);
    // The detached tasks use this function's locals by reference, so the test may not go on until
    // all 200 have counted themselves done.
    while (done < kTasks) {
      asio::steady_timer t(co_await asio::this_coro::executor);
      t.expires_after(std::chrono::milliseconds(1));
      co_await t.async_wait(asio::use_awaitable);
    }
  }());
  EXPECT_FALSE(torn);
  auto final_value =
      rt.block_on([&]() -> asio::awaitable<std::pair<int, int>> { co_return *co_await shared.lock(); }());
  EXPECT_EQ(final_value.first, kTasks * 20);
  EXPECT_EQ(final_value.second, kTasks * 20);
}

TEST(RunBlocking, ReturnsTheValueAndReportsADyingTask) {
  Runtime rt(2, 2);
  EXPECT_EQ(
      rt.block_on([]() -> asio::awaitable<int> { co_return co_await run_blocking([] { return 41 + 1; }); }()),
      42);
  auto message = rt.block_on([]() -> asio::awaitable<std::string> {
    try {
      // The text "boom" does not come through: the awaiting side sees a fixed message.
      co_await run_blocking([]() -> int { throw std::runtime_error("boom"); });
    } catch (const BackgroundTaskFailed& e) {
      co_return e.what();
    }
    co_return "no failure";
  }());
  EXPECT_EQ(message, "background task failed");
}

}  // namespace
}  // namespace quorvel::runtime

#pragma once
// Flushes and checks of received files, several at once on the blocking pool, so that no
// single file's wait for the disk holds up the next download. Outcomes are taken in the order
// the checks were started, so the failure reported is the one of the earliest file, as if the
// files had been checked one after the other.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/post.hpp>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <map>
#include <stdexcept>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "runtime/runtime.hpp"

namespace quorvel::games {

class CheckPipeline {
 public:
  using Result = std::expected<void, std::string>;

  // At most `limit` checks in flight; each holds one open file, so this also bounds memory
  // and descriptors. They run on the blocking pool, or on `checks_on` (a strand over it
  // runs them one after the other, in the order started).
  CheckPipeline(boost::asio::any_io_executor executor, size_t limit,
                std::optional<boost::asio::any_io_executor> checks_on = std::nullopt);
  // Waits for checks still running (only when the installation ends by an exception): they
  // use the manifest entries of the caller's frame.
  ~CheckPipeline();
  CheckPipeline(const CheckPipeline&) = delete;
  CheckPipeline& operator=(const CheckPipeline&) = delete;

  // Waits until fewer than `limit` checks are in flight. When that wait ends with a failed
  // earlier check, every other check is waited for and that failure is returned; the caller
  // then starts nothing more.
  boost::asio::awaitable<Result> make_room();

  // Starts check() on the blocking pool (after make_room). Not a coroutine: g++ 12 destroys
  // by-value coroutine parameters twice.
  template <class Check>
  void start(Check check);

  // Waits for every started check; the first failure in the order they were started.
  boost::asio::awaitable<Result> finish();

  size_t in_flight() const { return static_cast<size_t>(started_ - settled_); }

 private:
  // Outcomes arrive from the blocking threads in any order, tagged with their start number.
  using Channel =
      boost::asio::experimental::concurrent_channel<void(boost::system::error_code, uint64_t, Result)>;

  boost::asio::awaitable<Result> settle_oldest();

  struct Shared {
    Shared(boost::asio::any_io_executor executor, size_t capacity)
        : outcomes(std::move(executor), capacity) {}
    Channel outcomes;
    std::mutex mutex;
    std::condition_variable ended;
    size_t running = 0;
  };
  // Shared with the checks, so that a late outcome never outlives its channel.
  std::shared_ptr<Shared> shared_;
  size_t limit_;
  std::optional<boost::asio::any_io_executor> checks_on_;
  uint64_t started_ = 0;
  uint64_t settled_ = 0;
  std::map<uint64_t, Result> arrived_;
};

template <class Check>
void CheckPipeline::start(Check check) {
  auto* rt = runtime::Runtime::current();
  if (rt == nullptr) throw std::logic_error("CheckPipeline outside a runtime");
  const uint64_t number = started_++;
  {
    std::lock_guard lock(shared_->mutex);
    ++shared_->running;
  }
  boost::asio::any_io_executor where = checks_on_ ? *checks_on_ : rt->blocking_pool().get_executor();
  boost::asio::post(where, [shared = shared_, number, check = std::move(check)]() mutable {
    Result outcome;
    try {
      outcome = check();
    } catch (...) {
      outcome = std::unexpected(std::string(runtime::BackgroundTaskFailed().what()));
    }
    // The channel holds room for every check in flight, so this never finds it full.
    shared->outcomes.try_send(boost::system::error_code{}, number, std::move(outcome));
    std::lock_guard lock(shared->mutex);
    --shared->running;
    shared->ended.notify_all();
  });
}

}  // namespace quorvel::games

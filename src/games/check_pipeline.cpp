/*
 * Hands out the results of numbered checks in ascending order, whatever order they arrive in.
 * settle_oldest takes outcomes from the shared channel and parks early ones in arrived_; make_room
 * and finish build on it to limit and to drain the work in flight.
 */
#include "games/check_pipeline.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/use_awaitable.hpp>

#include <tuple>

namespace quorvel::games {

// A limit of 0 is raised to 1; otherwise make_room would wait for an outcome even with nothing in
// flight.
CheckPipeline::CheckPipeline(boost::asio::any_io_executor executor, size_t limit,
                             std::optional<boost::asio::any_io_executor> checks_on)
    : shared_(std::make_shared<Shared>(std::move(executor), limit < 1 ? 1 : limit)),
      limit_(limit < 1 ? 1 : limit),
      checks_on_(std::move(checks_on)) {}

// Blocks the calling thread until the shared running count is 0.
CheckPipeline::~CheckPipeline() {
  std::unique_lock lock(shared_->mutex);
  shared_->ended.wait(lock, [this] { return shared_->running == 0; });
}

boost::asio::awaitable<CheckPipeline::Result> CheckPipeline::settle_oldest() {
  while (!arrived_.contains(settled_)) {
    boost::system::error_code ec;
    uint64_t number = 0;
    Result outcome;
    auto take = [&](boost::system::error_code e, uint64_t n, Result r) {
      ec = e;
      number = n;
      outcome = std::move(r);
    };
    // An outcome already there is taken without a trip through the executor's queue.
    if (!shared_->outcomes.try_receive(take)) {
      std::tie(ec, number, outcome) =
          co_await shared_->outcomes.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
    }
    if (ec) {
      // Only a closed channel ends a receive with an error; nothing more will arrive.
      settled_ = started_;
      co_return std::unexpected(std::string(runtime::BackgroundTaskFailed().what()));
    }
    arrived_.emplace(number, std::move(outcome));
  }
  // If number 3 is due and 5 and 4 arrive first, both wait in arrived_ until 3 comes; later calls
  // find them there.
  auto node = arrived_.extract(settled_++);
  co_return std::move(node.mapped());
}

boost::asio::awaitable<CheckPipeline::Result> CheckPipeline::make_room() {
  if (in_flight() < limit_) co_return Result{};
  Result oldest = co_await settle_oldest();
  // After a failure the remaining checks are settled too, but their results are dropped and the
  // oldest failure is returned.
  if (!oldest) (void)co_await finish();
  co_return oldest;
}

boost::asio::awaitable<CheckPipeline::Result> CheckPipeline::finish() {
  Result first;
  while (in_flight() > 0) {
    Result next = co_await settle_oldest();
    // Keeps the first failure by number, not by arrival, and goes on settling the rest.
    if (first && !next) first = std::move(next);
  }
  co_return first;
}

}  // namespace quorvel::games

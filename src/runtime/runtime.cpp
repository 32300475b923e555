/*
 * Starts the worker threads that serve the task queue, and stops and joins them before the
 * blocking pool.
 */
#include "runtime/runtime.hpp"

namespace quorvel::runtime {

namespace {
thread_local Runtime* current_runtime = nullptr;
}

Runtime::Runtime(unsigned workers, unsigned blocking_threads)
    : work_(io_.get_executor()), blocking_(blocking_threads) {
  // The core count may be reported as 0 when unknown; 0 or 1 gives 2 workers.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  threads_.reserve(workers);
  for (unsigned i = 0; i < workers; ++i) {
    threads_.emplace_back([this] {
      current_runtime = this;
      io_.run();
    });
  }
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
  work_.reset();
  io_.stop();
  for (auto& t : threads_) {
    // A repeated stop(), such as the destructor's, skips threads already joined.
    if (t.joinable()) t.join();
  }
  blocking_.stop();
  blocking_.join();
}

Runtime* Runtime::current() { return current_runtime; }

}  // namespace quorvel::runtime

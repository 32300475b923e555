#pragma once
// The asynchronous runtime: a multi-threaded scheduler for tasks and a separate pool
// for blocking work (files, blocking network transfers).
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/use_future.hpp>
#include <exception>
#include <optional>
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <vector>

namespace quorvel::runtime {

// Thrown (and only ever caught at the await) when a blocking task died with an exception.
struct BackgroundTaskFailed : std::runtime_error {
  BackgroundTaskFailed() : std::runtime_error("background task failed") {}
};

class Runtime {
 public:
  // workers = 0 picks one thread per core.
  explicit Runtime(unsigned workers = 0, unsigned blocking_threads = 8);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  boost::asio::any_io_executor executor() { return io_.get_executor(); }
  boost::asio::thread_pool& blocking_pool() { return blocking_; }

  // The runtime whose worker (or blocking) thread is calling, or null.
  static Runtime* current();

  // Runs a coroutine to completion and waits for it on the calling thread.
  template <class T>
  T block_on(boost::asio::awaitable<T> task) {
    auto future = boost::asio::co_spawn(io_, std::move(task), boost::asio::use_future);
    return future.get();
  }

  void stop();

 private:
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::thread_pool blocking_;
  std::vector<std::thread> threads_;
};

namespace detail {
struct Unit {};
template <class R>
using Stored = std::conditional_t<std::is_void_v<R>, Unit, R>;
}  // namespace detail

// Runs f on the blocking pool of the current runtime and resumes the awaiting coroutine on
// its own executor with the result. An exception thrown by f surfaces as BackgroundTaskFailed.
template <class F>
auto run_blocking(F f) -> boost::asio::awaitable<std::invoke_result_t<F>> {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  using S = detail::Stored<R>;
  Runtime* rt = Runtime::current();
  if (rt == nullptr) throw std::logic_error("run_blocking outside a runtime");
  std::optional<S> result = co_await asio::async_initiate<const asio::use_awaitable_t<>&,
                                                          void(std::optional<S>)>(
      [rt, f = std::move(f)](auto handler) mutable {
        asio::post(rt->blocking_pool(), [f = std::move(f), h = std::move(handler)]() mutable {
          std::optional<S> out;
          try {
            if constexpr (std::is_void_v<R>) {
              f();
              out.emplace();
            } else {
              out.emplace(f());
            }
          } catch (...) {
          }
          auto ex = asio::get_associated_executor(h);
          asio::post(ex, [h = std::move(h), out = std::move(out)]() mutable {
            std::move(h)(std::move(out));
          });
        });
      },
      asio::use_awaitable);
  if (!result) throw BackgroundTaskFailed();
  if constexpr (!std::is_void_v<R>) co_return std::move(*result);
}

}  // namespace quorvel::runtime

#pragma once
// The asynchronous runtime: a multi-threaded scheduler for tasks and a separate pool
// for blocking file work. Network transfers wait on sockets in the HTTP client, never here.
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

// Runs f on the blocking pool of the current runtime and resumes the awaiting coroutine on
// its own executor with the result. An exception thrown by f surfaces as BackgroundTaskFailed.
// Deliberately not a coroutine itself: g++ 12 destroys by-value coroutine parameters twice.
template <class F>
auto run_blocking(F f) {
  namespace asio = boost::asio;
  using R = std::invoke_result_t<F>;
  Runtime* rt = Runtime::current();
  if (rt == nullptr) throw std::logic_error("run_blocking outside a runtime");
  auto initiate = [rt](auto handler, F body) {
    asio::post(rt->blocking_pool(), [body = std::move(body), h = std::move(handler)]() mutable {
      auto deliver = [&h](auto&&... result) {
        auto ex = asio::get_associated_executor(h);
        asio::post(ex, [h = std::move(h), ... r = std::forward<decltype(result)>(result)]() mutable {
          std::move(h)(std::move(r)...);
        });
      };
      if constexpr (std::is_void_v<R>) {
        std::exception_ptr failure;
        try {
          body();
        } catch (...) {
          failure = std::make_exception_ptr(BackgroundTaskFailed());
        }
        deliver(failure);
      } else {
        std::exception_ptr failure;
        std::optional<R> value;
        try {
          value.emplace(body());
        } catch (...) {
          failure = std::make_exception_ptr(BackgroundTaskFailed());
        }
        if (value) {
          deliver(failure, std::move(*value));
        } else {
          deliver(failure, R{});
        }
      }
    });
  };
  if constexpr (std::is_void_v<R>) {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr)>(
        std::move(initiate), asio::use_awaitable, std::move(f));
  } else {
    return asio::async_initiate<const asio::use_awaitable_t<>&, void(std::exception_ptr, R)>(
        std::move(initiate), asio::use_awaitable, std::move(f));
  }
}

}  // namespace quorvel::runtime

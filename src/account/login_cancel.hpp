#pragma once
// One-shot cancel signal of a waiting browser login. The handle is the sending end: firing
// it or discarding it both end the wait as cancelled. The receiver is the waiting end.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <utility>

namespace quorvel::account {

namespace detail {
struct CancelSignal;
}

class LoginCancelHandle {
 public:
  explicit LoginCancelHandle(std::shared_ptr<detail::CancelSignal> signal);
  ~LoginCancelHandle();
  LoginCancelHandle(LoginCancelHandle&&) noexcept = default;
  LoginCancelHandle& operator=(LoginCancelHandle&& other) noexcept;
  LoginCancelHandle(const LoginCancelHandle&) = delete;
  LoginCancelHandle& operator=(const LoginCancelHandle&) = delete;

  // Ends the waiting login; no effect once that login no longer waits.
  void fire();

 private:
  std::shared_ptr<detail::CancelSignal> signal_;
};

class LoginCancelReceiver {
 public:
  explicit LoginCancelReceiver(std::shared_ptr<detail::CancelSignal> signal);
  LoginCancelReceiver(LoginCancelReceiver&&) noexcept = default;
  LoginCancelReceiver& operator=(LoginCancelReceiver&&) noexcept = default;

  // Completes once the handle is fired or discarded (at once when that already happened).
  boost::asio::awaitable<void> wait();

 private:
  std::shared_ptr<detail::CancelSignal> signal_;
};

// The waiting end completes on `executor`.
std::pair<LoginCancelHandle, LoginCancelReceiver> make_login_cancel(boost::asio::any_io_executor executor);

}  // namespace quorvel::account

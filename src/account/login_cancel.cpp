#include "account/login_cancel.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <boost/asio/use_awaitable.hpp>

namespace quorvel::account {

namespace detail {
// A channel that never carries a message: closing it is the signal, so a wait that starts
// after the close still sees it, and the handle may close it from any thread.
struct CancelSignal {
  explicit CancelSignal(boost::asio::any_io_executor ex) : channel(std::move(ex), 0) {}
  boost::asio::experimental::concurrent_channel<void(boost::system::error_code)> channel;
};
}  // namespace detail

LoginCancelHandle::LoginCancelHandle(std::shared_ptr<detail::CancelSignal> signal)
    : signal_(std::move(signal)) {}

LoginCancelHandle::~LoginCancelHandle() { fire(); }

LoginCancelHandle& LoginCancelHandle::operator=(LoginCancelHandle&& other) noexcept {
  if (this != &other) {
    fire();
    signal_ = std::move(other.signal_);
  }
  return *this;
}

void LoginCancelHandle::fire() {
  if (signal_) std::exchange(signal_, nullptr)->channel.close();
}

LoginCancelReceiver::LoginCancelReceiver(std::shared_ptr<detail::CancelSignal> signal)
    : signal_(std::move(signal)) {}

boost::asio::awaitable<void> LoginCancelReceiver::wait() {
  // Only a close ends this receive; its error code is the signal itself.
  (void)co_await signal_->channel.async_receive(boost::asio::as_tuple(boost::asio::use_awaitable));
}

std::pair<LoginCancelHandle, LoginCancelReceiver> make_login_cancel(boost::asio::any_io_executor executor) {
  auto signal = std::make_shared<detail::CancelSignal>(std::move(executor));
  return {LoginCancelHandle(signal), LoginCancelReceiver(signal)};
}

}  // namespace quorvel::account

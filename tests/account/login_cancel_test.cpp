/*
 * Checks that a wait on the receiver ends when its handle is fired, destroyed or overwritten, and
 * that a handle fired before the wait is not missed. Everything runs on the test's own thread,
 * driven by poll and run.
 */
#include "account/login_cancel.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>

namespace quorvel::account {
namespace {

namespace asio = boost::asio;

// Starts the wait and gives a flag that turns true once it completed.
std::shared_ptr<bool> start_wait(asio::io_context& io, LoginCancelReceiver& receiver) {
  auto done = std::make_shared<bool>(false);
  asio::co_spawn(io, receiver.wait(), [done](std::exception_ptr) { *done = true; });
  return done;
}

TEST(LoginCancel, FiringOrDiscardingTheHandleEndsTheWait) {
  enum class How { Fire, Discard, FireBeforeWaiting, ReplaceByAssignment };
  for (How how : {How::Fire, How::Discard, How::FireBeforeWaiting, How::ReplaceByAssignment}) {
    SCOPED_TRACE(static_cast<int>(how));
    asio::io_context io;
    auto [handle, receiver] = make_login_cancel(io.get_executor());
    // The optional lets the Discard case destroy the handle while the receiver lives on.
    auto held = std::make_optional(std::move(handle));
    if (how == How::FireBeforeWaiting) held->fire();
    auto done = start_wait(io, receiver);
    // Runs the wait up to its suspension without blocking, so the flag may be true only if the
    // handle fired earlier.
    io.poll();
    EXPECT_EQ(*done, how == How::FireBeforeWaiting);
    if (how == How::Fire) held->fire();
    if (how == How::Discard) held.reset();
    if (how == How::ReplaceByAssignment) *held = make_login_cancel(io.get_executor()).first;
    io.run();
    EXPECT_TRUE(*done);
  }
}

}  // namespace
}  // namespace quorvel::account

#pragma once
// The loopback HTTP server behind the login's redirect URI: one connection after another,
// one request head each, a short German page as every answer, ending at the callback.
#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <cstddef>
#include <expected>
#include <string>
#include <string_view>
#include <system_error>
#include <variant>

#include "account/texts.hpp"

namespace quorvel::account {

inline constexpr std::string_view kStatusOk = "200 OK";
inline constexpr std::string_view kStatusNotFound = "404 Not Found";

struct NotCallback {
  bool operator==(const NotCallback&) const = default;
};
struct AuthorizationCode {
  std::string code;
  bool operator==(const AuthorizationCode&) const = default;
};
struct CallbackFailure {
  std::string message;
  bool operator==(const CallbackFailure&) const = default;
};
using CallbackOutcome = std::variant<NotCallback, AuthorizationCode, CallbackFailure>;

CallbackOutcome parse_callback(std::string_view target, std::string_view expected_state);

// The whole answer: status line, the three headers, the empty line and the page.
std::string callback_response(std::string_view status, std::string_view page_text);

// Writes the answer completely, then shuts down the sending direction.
boost::asio::awaitable<std::expected<void, std::error_code>> send_callback_page(
    boost::asio::ip::tcp::socket& connection, std::string_view status, std::string_view page_text);

struct CallbackLimits {
  // From accepting a connection until its request head is complete.
  std::chrono::steady_clock::duration head_deadline = std::chrono::seconds(5);
  // A longer head is closed without an answer, like a malformed one.
  std::size_t max_head_bytes = std::size_t{64} << 10;
};

// Serves the listener until a request for the callback path arrives; gives its code, or the
// failure message shown to the player. Cancelling the coroutine drops the connection in hand.
boost::asio::awaitable<std::expected<std::string, std::string>> await_login_callback(
    boost::asio::ip::tcp::acceptor& listener, std::string expected_state, CallbackLimits limits = {});

}  // namespace quorvel::account

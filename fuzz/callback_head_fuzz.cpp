// The loopback listener of the login, over a real socket: the input is what a browser (or
// anything else on this machine) sends on one connection. Holds: the listener answers with
// one of its three pages byte for byte or closes without an answer, never hangs, and after a
// connection that was not the callback it still serves the next one.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <cstdint>
#include <optional>

#include "account/login_callback.hpp"
#include "fuzz_check.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace quorvel;
using Outcome = std::expected<std::string, std::string>;

constexpr std::string_view kState = "fuzz-state";
constexpr std::string_view kFollowUp = "GET /callback?state=fuzz-state&code=next HTTP/1.1\r\n\r\n";

// Sends the bytes, ends the sending direction and reads the answer until the listener closes.
asio::awaitable<std::string> exchange(tcp::endpoint endpoint, std::string_view bytes) {
  tcp::socket socket(co_await asio::this_coro::executor);
  auto [connect_error] = co_await socket.async_connect(endpoint, asio::as_tuple(asio::use_awaitable));
  FUZZ_CHECK(!connect_error, "the listener took no connection");
  // The listener may close early (a head too long); the answer tells what it did.
  (void)co_await asio::async_write(socket, asio::buffer(bytes.data(), bytes.size()),
                                   asio::as_tuple(asio::use_awaitable));
  boost::system::error_code ignored;
  socket.shutdown(tcp::socket::shutdown_send, ignored);
  std::string answer;
  (void)co_await asio::async_read(socket, asio::dynamic_buffer(answer), asio::as_tuple(asio::use_awaitable));
  // A reset instead of a FIN leaves no TIME_WAIT behind, so millions of runs keep their ports.
  socket.set_option(asio::socket_base::linger(true, 0), ignored);
  socket.close(ignored);
  co_return answer;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  asio::io_context io;
  tcp::acceptor listener(io, tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  const tcp::endpoint endpoint = listener.local_endpoint();

  account::CallbackLimits limits;
  limits.max_head_bytes = 2048;  // small, so the fuzzer reaches the limit
  std::optional<Outcome> outcome;
  asio::co_spawn(io, account::await_login_callback(listener, std::string(kState), limits),
                 [&](std::exception_ptr fault, Outcome result) {
                   FUZZ_CHECK(!fault, "the listener threw");
                   outcome = std::move(result);
                 });

  std::string first_answer, next_answer;
  asio::co_spawn(
      io,
      [&]() -> asio::awaitable<void> {
        first_answer = co_await exchange(endpoint, bytes);
        if (!first_answer.starts_with("HTTP/1.1 200")) next_answer = co_await exchange(endpoint, kFollowUp);
      },
      asio::detached);
  io.run();

  static const std::string success = account::callback_response(account::kStatusOk, account::kPageSuccess);
  static const std::string failure = account::callback_response(account::kStatusOk, account::kPageFailure);
  static const std::string not_found =
      account::callback_response(account::kStatusNotFound, account::kPageNotFound);
  FUZZ_CHECK(outcome.has_value(), "the listener did not finish");
  if (first_answer == success || first_answer == failure) {
    FUZZ_CHECK(outcome->has_value() == (first_answer == success), "the page does not match the outcome");
    if (!outcome->has_value()) {
      FUZZ_CHECK(outcome->error() == account::kInvalidCallback ||
                     outcome->error().starts_with("Anmeldung fehlgeschlagen: "),
                 "a failure text of another kind");
    }
    return 0;
  }
  FUZZ_CHECK(first_answer.empty() || first_answer == not_found, "an answer that is none of the pages");
  FUZZ_CHECK(next_answer == success, "the next connection was not served");
  FUZZ_CHECK(outcome->has_value() && **outcome == "next", "the outcome is not the next connection's");
  return 0;
}

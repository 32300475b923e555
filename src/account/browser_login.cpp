/*
 * Runs one browser login from the loopback listener to the stored token. It sends the browser to
 * the authorisation address and then waits for a cancel, the time limit or the callback, whichever
 * comes first. The code from the callback is exchanged together with the verifier and redirect
 * address of the same run, so these stay in the coroutine until the end. Two logins meet in the
 * pending handle of the shared state, where the newer one displaces the older.
 */
#include "account/browser_login.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "account/authorize_url.hpp"
#include "account/login_callback.hpp"
#include "account/login_cancel.hpp"
#include "account/pkce.hpp"
#include "account/texts.hpp"
#include "account/token_exchange.hpp"
#include "account/token_store.hpp"
#include "api/rest/api_config.hpp"
#include "platform/co_try.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::account {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

using LoginResult = app::CommandResult;

std::string start_failed(const boost::system::error_code& ec) {
  return std::string(kLoginStartFailedPrefix) + platform::os_error_text(std::error_code(ec));
}

// Runs on a strand: the listener, its connection, the timer and the cancel signal are
// touched by one thread at a time.
asio::awaitable<LoginResult> login(app::AppState& state, LoginShell shell) {
  auto executor = co_await asio::this_coro::executor;

  auto [handle, receiver] = make_login_cancel(executor);
  {
    // The block gives the lock back before the long wait below; held longer, it would keep a newer
    // login from replacing the handle.
    auto pending = co_await state.pending_login->lock();
    // Replacing the handle discards the older one, which cancels that login's wait.
    *pending = std::shared_ptr<void>(std::make_shared<LoginCancelHandle>(std::move(handle)));
  }

  // The verifier stays here until the exchange and only its challenge goes into the address. The
  // state value goes out with the address and has to come back in the callback.
  const std::string verifier = random_url_token(32);
  const std::string login_state = random_url_token(16);

  tcp::acceptor listener(executor);
  boost::system::error_code ec;
  listener.open(tcp::v4(), ec);
  // Port 0 lets the system pick a free port, which local_endpoint then reports for the redirect
  // address. Listening starts before the browser is opened, so the redirect finds an open port.
  if (!ec) listener.bind({asio::ip::address_v4::loopback(), 0}, ec);
  if (!ec) listener.listen(asio::socket_base::max_listen_connections, ec);
  if (ec) co_return std::unexpected(start_failed(ec));
  const tcp::endpoint local = listener.local_endpoint(ec);
  if (ec) co_return std::unexpected(start_failed(ec));

  const std::string redirect_uri = redirect_uri_for(local.port());
  const std::string challenge = pkce_challenge(verifier);
  CO_TRY(auto url, authorize_url(state.api_base_url, redirect_uri, challenge, login_state));

  if (!shell.open_url) co_return std::unexpected(std::string(kNoOpener));
  if (auto opened = shell.open_url(url); !opened) {
    co_return std::unexpected(std::string(kBrowserNotOpenedPrefix) + opened.error());
  }

  asio::steady_timer deadline(executor, shell.wait_limit);
  // The first wait to finish cancels the other two, and the index follows their order: 0 cancel, 1
  // time limit, 2 callback.
  auto outcome = co_await (receiver.wait() || deadline.async_wait(asio::as_tuple(asio::use_awaitable)) ||
                           await_login_callback(listener, login_state));
  listener.close(ec);
  if (outcome.index() == 0) co_return std::unexpected(std::string(kLoginCancelled));
  if (outcome.index() == 1) {
    co_return std::unexpected(std::string(kLoginTimedOut));
  }
  CO_TRY(auto callback, std::get<2>(std::move(outcome)));

  const api::Configuration config = co_await api::rest::api_config(*state.api);
  CO_TRY(auto token, co_await exchange_code(config, callback, redirect_uri, verifier));

  co_await set_token(*state.api, std::move(token));
  if (shell.bring_window_forward) shell.bring_window_forward();
  co_return std::string("null");
}

}  // namespace

asio::awaitable<LoginResult> api_login_browser(app::AppState& state, LoginShell shell) {
  auto executor = co_await asio::this_coro::executor;
  // Each call gets a new strand, which orders the steps of one login but not two logins against
  // each other.
  co_return co_await asio::co_spawn(asio::make_strand(executor), login(state, std::move(shell)),
                                    asio::use_awaitable);
}

}  // namespace quorvel::account

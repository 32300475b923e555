/*
 * Checks the login callback at three levels: the bytes of the answer pages, the decision
 * parse_callback makes for a request target, and await_login_callback serving real sockets. The
 * page test pins the success answer to literal bytes, so the socket tests can compare against the
 * shared page constants. Each socket test builds a fresh Listener, which runs the coroutine on its
 * own thread, and sends raw bytes to its port. Then result() joins that thread and yields what the
 * coroutine returned, so a request must have ended the listener by then.
 */
#include "account/login_callback.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <optional>
#include <thread>

#include "raw_client.hpp"

namespace quorvel::account {
namespace {

namespace asio = boost::asio;
using test::exchange;
using test::RawClient;

constexpr const char* kState = "Zm9vYmFyYmF6cXV4cXV1eA";

std::string page(std::string_view status, std::string_view text) { return callback_response(status, text); }
const std::string kNotFound = page(kStatusNotFound, kPageNotFound);
const std::string kSuccess = page(kStatusOk, kPageSuccess);
const std::string kFailure = page(kStatusOk, kPageFailure);

std::string get(std::string_view target) {
  return "GET " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n";
}

// The listener served on a thread of its own; the test plays the browser.
class Listener {
 public:
  explicit Listener(CallbackLimits limits = {}) : acceptor_(io_) {
    // Binding and listening finish before the constructor returns, so a client may connect at once
    // and wait in the backlog. Port 0 lets the system pick a free port, which is read back for the
    // clients.
    acceptor_.open(asio::ip::tcp::v4());
    acceptor_.bind({asio::ip::make_address_v4("127.0.0.1"), 0});
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // The completion handler runs on the listener's thread. If the coroutine threw, result_ stays
    // empty and compares unequal to an expected outcome.
    asio::co_spawn(io_, await_login_callback(acceptor_, kState, limits),
                   [this](std::exception_ptr e, std::expected<std::string, std::string> r) {
                     if (!e) result_ = std::move(r);
                   });
    thread_ = std::thread([this] { io_.run(); });
  }
  ~Listener() {
    // Stopping makes run() return even while the coroutine still waits for a client, and the join
    // keeps the thread from using members that are being destroyed. After result() the thread is
    // no longer joinable.
    io_.stop();
    if (thread_.joinable()) thread_.join();
  }
  uint16_t port() const { return port_; }
  // Waits until the listener has ended.
  std::optional<std::expected<std::string, std::string>> result() {
    // The join orders the thread's write of result_ before this read, so no lock is needed. Call
    // it once: joining again would throw.
    thread_.join();
    return result_;
  }

 private:
  asio::io_context io_;
  asio::ip::tcp::acceptor acceptor_;
  uint16_t port_ = 0;
  std::optional<std::expected<std::string, std::string>> result_;
  std::thread thread_;
};

TEST(CallbackPage, IsByteForByteTheShortGermanPage) {
  EXPECT_EQ(kSuccess,
            "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: 241\r\n"
            "Connection: close\r\n\r\n<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\">"
            "<title>Quorvel</title></head><body style=\"font-family:sans-serif;text-align:center;"
            "margin-top:20vh\"><p>Anmeldung abgeschlossen. Du kannst dieses Fenster schließen.</p>"
            "</body></html>");
  const std::pair<const std::string*, std::size_t> lengths[] = {
      {&kSuccess, 241}, {&kFailure, 243}, {&kNotFound, 195}};
  for (const auto& [answer, length] : lengths) {
    // Lengths are in bytes, so the ß in the success text counts as two.
    std::size_t body = answer->find("\r\n\r\n") + 4;
    EXPECT_EQ(answer->size() - body, length);
    EXPECT_NE(answer->find("Content-Length: " + std::to_string(length) + "\r\n"), std::string::npos);
  }
  EXPECT_TRUE(kNotFound.starts_with("HTTP/1.1 404 Not Found\r\n"));
}

TEST(ParseCallback, DecidesByPathThenStateThenErrorThenCode) {
  const std::string s = kState;
  struct Case {
    std::string target;
    CallbackOutcome want;
  };
  // A wrong, missing or repeated state fails even beside a code or an error. In decoding, +
  // becomes a space, %ff alone is invalid UTF-8 and becomes the replacement character EF BF BD,
  // and %zz is no hex pair and stays as written. %E2%82x holds a cut-off sequence, which yields
  // one replacement character before the x. Dot segments are resolved before the path is compared,
  // while a capital, a trailing slash or a leading double slash gives NotCallback.
  const Case cases[] = {
      {"/callback?code=abc&state=" + s, AuthorizationCode{"abc"}},
      {"/callback?state=" + s + "&code=a%2Fb+c%C3%A4", AuthorizationCode{"a/b cä"}},
      {"/callback?state=" + s + "&code=%ff%zz", AuthorizationCode{"\xEF\xBF\xBD%zz"}},
      {"/callback?state=" + s + "&code=%E2%82x%F0%9F%98%80",
       AuthorizationCode{"\xEF\xBF\xBDx\xF0\x9F\x98\x80"}},
      {"/./callback?code=abc&state=" + s, AuthorizationCode{"abc"}},
      {"/x/../callback?code=abc&state=" + s, AuthorizationCode{"abc"}},
      {"/%2e/callback?code=abc&state=" + s, AuthorizationCode{"abc"}},
      {"\\callback?code=a|b^{}&state=" + s + "#frag", AuthorizationCode{"a|b^{}"}},
      {"/callback?state=" + s + "&error=access_denied",
       CallbackFailure{"Anmeldung fehlgeschlagen: access_denied"}},
      {"/callback?state=" + s + "&error=access_denied&error_description=Zugriff+verweigert&code=x",
       CallbackFailure{"Anmeldung fehlgeschlagen: Zugriff verweigert"}},
      {"/callback?code=abc", CallbackFailure{"Ungültige Antwort vom Anmeldeserver."}},
      {"/callback?state=" + s + "&code=abc&state=wrong",
       CallbackFailure{"Ungültige Antwort vom Anmeldeserver."}},
      {"/callback?state=wrong&error=access_denied", CallbackFailure{"Ungültige Antwort vom Anmeldeserver."}},
      {"/callback?state=" + s, CallbackFailure{"Ungültige Antwort vom Anmeldeserver."}},
      {"/callback/?code=abc&state=" + s, NotCallback{}},
      {"/Callback?code=abc&state=" + s, NotCallback{}},
      {"//x/callback?code=abc&state=" + s, NotCallback{}},
      {"/favicon.ico", NotCallback{}},
      {"", NotCallback{}},
      {"*", NotCallback{}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_callback(c.target, kState), c.want) << c.target;
  }
}

// Raw requests, sent one after another on fresh connections; every case that does not end
// the listener is followed by a good callback, which shows that serving went on.
TEST(AwaitLoginCallback, ServesOneRequestPerConnectionUntilTheCallback) {
  const std::string s = kState;
  struct Case {
    const char* name;
    std::string request;
    // Empty means that the connection closes without an answer.
    std::string want_answer;
    // Empty means that the listener must go on serving after this request.
    std::optional<std::expected<std::string, std::string>> ends_with;
  };
  // Unicode spaces, here U+00A0 and U+3000, also separate the words of the request line, and bare
  // newlines end the head as CRLF does.
  const Case cases[] = {
      {"favicon", get("/favicon.ico"), kNotFound, std::nullopt},
      {"code", get("/callback?code=the-code&state=" + s), kSuccess, "the-code"},
      {"error", get("/callback?error=access_denied&state=" + s), kFailure,
       std::unexpected("Anmeldung fehlgeschlagen: access_denied")},
      {"error with description",
       get("/callback?error=access_denied&error_description=Zugriff+verweigert&state=" + s), kFailure,
       std::unexpected("Anmeldung fehlgeschlagen: Zugriff verweigert")},
      {"no state", get("/callback?code=c"), kFailure,
       std::unexpected("Ungültige Antwort vom Anmeldeserver.")},
      {"repeated state", get("/callback?code=c&state=" + s + "&state=x"), kFailure,
       std::unexpected("Ungültige Antwort vom Anmeldeserver.")},
      {"trailing slash", get("/callback/?code=c&state=" + s), kNotFound, std::nullopt},
      {"capital", get("/Callback?code=c&state=" + s), kNotFound, std::nullopt},
      {"double slash", get("//x/callback?code=c&state=" + s), kNotFound, std::nullopt},
      {"dot segment", get("/./callback?code=c&state=" + s), kSuccess, "c"},
      {"no target", "GET\r\n\r\n", kNotFound, std::nullopt},
      {"empty request", "", kNotFound, std::nullopt},
      {"no-break space between words",
       "GET\xC2\xA0/callback?code=c&state=" + s + "\xE3\x80\x80HTTP/1.1\r\n\r\n", kSuccess, "c"},
      {"bare newlines", "GET /callback?code=c&state=" + s + " HTTP/1.0\nHost: x\n\n", kSuccess, "c"},
      {"not utf-8", "GET /callback?code=c&state=" + s + " HTTP/1.1\r\nX-A: \xff\xfe\r\n\r\n", "",
       std::nullopt},
      {"oversized head",
       "GET /callback?code=c&state=" + s + " HTTP/1.1\r\nX-A: " + std::string(70000, 'a') + "\r\n\r\n", "",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Listener listener;
    EXPECT_EQ(exchange(listener.port(), c.request), c.want_answer);
    if (!c.ends_with) {
      EXPECT_EQ(exchange(listener.port(), get("/callback?code=next&state=" + s)), kSuccess);
    }
    // A case that did not end the listener got the follow-up request, so its result must be that
    // request's code, next.
    EXPECT_EQ(listener.result(), c.ends_with.value_or("next"));
  }
}

TEST(AwaitLoginCallback, AHeadOfExactlyTheCapIsRead) {
  std::string head = get("/callback?code=c&state=" + std::string(kState));
  std::string filler = "X-Pad: ";
  // The pad line goes in just before the final CRLF. With a 200-byte head and a cap of 1000, say,
  // 1000 - 200 - 7 - 2 gives 791 letters, and the 7-byte name and the CRLF bring the total to
  // 1000.
  head.insert(
      head.size() - 2,
      filler + std::string(CallbackLimits{}.max_head_bytes - head.size() - filler.size() - 2, 'p') + "\r\n");
  ASSERT_EQ(head.size(), CallbackLimits{}.max_head_bytes);
  Listener listener;
  EXPECT_EQ(exchange(listener.port(), head), kSuccess);
  EXPECT_EQ(listener.result(), "c");
}

TEST(AwaitLoginCallback, ASilentClientIsClosedAtTheDeadlineAndTheNextIsServed) {
  Listener listener(CallbackLimits{.head_deadline = std::chrono::milliseconds(300)});
  // Connects first, so it holds the listener until the deadline, since connections are served one
  // at a time.
  RawClient silent(listener.port());
  RawClient next(listener.port());  // waits in the backlog meanwhile
  next.send(get("/callback?code=c&state=" + std::string(kState)));
  EXPECT_EQ(silent.read_all(), "");
  EXPECT_EQ(next.read_all(), kSuccess);
  EXPECT_EQ(listener.result(), "c");
}

TEST(AwaitLoginCallback, AClientThatLeavesEarlyStillDeliversTheCode) {
  Listener listener;
  {
    RawClient gone(listener.port());
    gone.send(get("/callback?code=c&state=" + std::string(kState)));
    gone.close();
  }
  EXPECT_EQ(listener.result(), "c");
  // The Listener object still holds the acceptor here, so the refusal shows that the coroutine
  // closed it itself.
  EXPECT_TRUE(test::refuses_connections(listener.port()));
}

}  // namespace
}  // namespace quorvel::account

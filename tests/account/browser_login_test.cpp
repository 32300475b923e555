/*
 * Runs the full browser login against a local token server, with TestBrowser in place of the
 * user's browser. The login hands its authorize URL to the opener, which records it and, if asked
 * to follow, sends the code and the URL's own state to the callback port named there; the login
 * then trades the code at /oauth2/token. The tests compare the result, the token in memory and on
 * disk, and the requests the server recorded. Logins that get no redirect are also checked for
 * closing their callback port.
 */
#include "account/browser_login.hpp"

#include <gtest/gtest.h>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/use_future.hpp>
#include <boost/url/parse.hpp>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include "account/pkce.hpp"
#include "account_fixture.hpp"
#include "raw_client.hpp"
#include "support/test_server.hpp"

namespace quorvel::account {
namespace {

namespace asio = boost::asio;
using test::AccountFixture;
using testing::read_file;
using testing::TestServer;

// The authorize URL with its query decoded. port takes the listener's port from redirect_uri, so
// an address ending in :45678/callback gives 45678; without that pair, at throws
// std::out_of_range.
struct OpenedUrl {
  std::string url;
  std::map<std::string, std::string> query;
  uint16_t port() const {
    auto redirect = boost::urls::parse_uri(query.at("redirect_uri"));
    return static_cast<uint16_t>(std::stoi(std::string(redirect->port())));
  }
};

OpenedUrl read_opened(const std::string& url) {
  OpenedUrl out{url, {}};
  auto parsed = boost::urls::parse_uri(url);
  for (auto p : parsed->params()) out.query[p.key] = p.value;
  return out;
}

// Plays the browser: records what was opened and, unless told to stay idle, follows the
// redirect to the listener from a thread of its own, as a signed-in user's browser would.
class TestBrowser {
 public:
  explicit TestBrowser(std::string redirect_query = "code=the-code")
      : redirect_query_(std::move(redirect_query)) {}
  ~TestBrowser() {
    // The threads use this object's members, and destroying a std::thread that is still joinable
    // ends the process, so they are joined first.
    for (auto& t : threads_) t.join();
  }
  // The returned function keeps a pointer to this browser, which must outlive the login. It serves
  // a single login: a second call would set the promise again, and std::promise throws on that.
  std::function<std::expected<void, std::string>(std::string)> opener(bool follow = true) {
    return [this, follow](std::string url) -> std::expected<void, std::string> {
      OpenedUrl opened = read_opened(url);
      {
        std::lock_guard lock(mutex_);
        opened_.push_back(opened);
      }
      // Signalled after the entry is stored, so a test woken by wait_until_opened finds it in
      // opened.
      opened_signal_.set_value();
      if (follow) {
        threads_.emplace_back([this, opened] {
          answer_ = test::exchange(opened.port(), "GET /callback?" + redirect_query_ +
                                                      "&state=" + opened.query.at("state") +
                                                      " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        });
      }
      return {};
    };
  }
  std::vector<OpenedUrl> opened() {
    std::lock_guard lock(mutex_);
    return opened_;
  }
  // Works once per browser, since get_future throws the second time.
  void wait_until_opened() { opened_signal_.get_future().wait(); }
  const std::string& answer() const { return answer_; }

 private:
  std::string redirect_query_;
  std::mutex mutex_;
  std::vector<OpenedUrl> opened_;
  std::promise<void> opened_signal_;
  std::vector<std::thread> threads_;
  std::string answer_;
};

// raised, when given, counts the calls to bring_window_forward and must outlive the shell; without
// it that hook keeps its default.
LoginShell shell_with(std::function<std::expected<void, std::string>(std::string)> opener,
                      int* raised = nullptr) {
  LoginShell shell;
  shell.open_url = std::move(opener);
  if (raised) shell.bring_window_forward = [raised] { ++*raised; };
  return shell;
}

TEST(BrowserLogin, SignsInThroughTheBrowserAndStoresTheToken) {
  TestServer server;
  std::string token_body;  // the fixture records requests before their body is read
  server.server().Post("/oauth2/token", [&](const httplib::Request& req, httplib::Response& res) {
    token_body = req.body;
    res.set_content(R"({"access_token":"tok-new","token_type":"Bearer","expires_in":3600})",
                    "application/json");
  });
  server.start();
  // Starts signed in with an old token, so the checks below show that it is replaced in memory and
  // that it is not sent to the token endpoint as an Authorization header.
  AccountFixture fx(server.base_url(), "tok-old");
  TestBrowser browser;
  int raised = 0;
  auto result = fx.rt.block_on(api_login_browser(fx.state, shell_with(browser.opener(), &raised)));
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(*result, "null");
  EXPECT_TRUE(fx.bearer() == "tok-new");
  EXPECT_TRUE(read_file(fx.token_file()) == "tok-new");
  EXPECT_EQ(raised, 1);

  ASSERT_EQ(browser.opened().size(), 1u);
  const OpenedUrl opened = browser.opened()[0];
  const auto& q = opened.query;
  // The expected text is rebuilt from the parsed parts, which pins the order and escaping of the
  // pairs although state, challenge and port are not known beforehand.
  EXPECT_TRUE(opened.url.starts_with(
      server.base_url() +
      "/oauth2/"
      "authorize?response_type=code&client_id=quorvel-launcher&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
      std::to_string(opened.port()) + "%2Fcallback&code_challenge=" + q.at("code_challenge") +
      "&code_challenge_method=S256&state=" + q.at("state")))
      << opened.url;
  EXPECT_EQ(q.at("state").size(), 22u);
  EXPECT_TRUE(browser.answer().starts_with("HTTP/1.1 200 OK\r\n")) << browser.answer();

  auto requests = server.requests();
  // Just the code exchange reaches the server: the test browser goes straight to the callback and
  // does not load the authorize page.
  ASSERT_EQ(requests.size(), 1u);
  const auto& token_request = requests[0];
  EXPECT_EQ(token_request.header("Content-Type"), "application/x-www-form-urlencoded");
  EXPECT_FALSE(token_request.has_header("Authorization"));
  EXPECT_FALSE(token_request.has_header("User-Agent"));
  const std::string prefix =
      "grant_type=authorization_code&code=the-code&redirect_uri=" + std::string("http%3A%2F%2F127.0.0.1%3A") +
      std::to_string(opened.port()) + "%2Fcallback&client_id=quorvel-launcher&code_verifier=";
  ASSERT_TRUE(token_body.starts_with(prefix)) << token_body;
  // code_verifier comes last in the form, so what follows the prefix is the verifier. Its S256
  // hash must equal the challenge in the opened URL, which is the comparison a PKCE server makes.
  std::string verifier = token_body.substr(prefix.size());
  EXPECT_EQ(verifier.size(), 43u);
  EXPECT_EQ(pkce_challenge(verifier), q.at("code_challenge"));
}

TEST(BrowserLogin, TokenEndpointAnswersDecideTheOutcome) {
  struct Case {
    int status;
    std::string body;
    std::string content_type;
    std::optional<std::string> error;  // none: signed in with "tok"
  };
  // 201 counts as success too. For an error status the description wins over the code, a null
  // description falls back to the code, and a body that is not usable JSON, such as one with a
  // duplicate key, falls back to the status. A success status without a string access_token, or
  // with text after the object, is an unreadable answer.
  const Case cases[] = {
      {201, R"({"access_token":"tok"})", "application/json", std::nullopt},
      {400, R"({"error":"invalid_grant","error_description":null})", "application/json",
       "Anmeldung fehlgeschlagen: invalid_grant"},
      {400, R"({"error":"invalid_grant","error_description":"Code <b>abgelaufen</b>"})", "application/json",
       "Anmeldung fehlgeschlagen: Code <b>abgelaufen</b>"},
      {500, "<html>Internal</html>", "text/html",
       "Anmeldung fehlgeschlagen: Status 500 Internal Server Error"},
      {401, R"({"error":"a","error":"b"})", "application/json",
       "Anmeldung fehlgeschlagen: Status 401 Unauthorized"},
      {200, R"({"token_type":"Bearer"})", "application/json",
       "Antwort des Anmeldeservers konnte nicht gelesen werden"},
      {200, R"({"access_token":"tok"} trailing)", "application/json",
       "Antwort des Anmeldeservers konnte nicht gelesen werden"},
      {200, R"({"access_token":7})", "application/json",
       "Antwort des Anmeldeservers konnte nicht gelesen werden"},
      {302, "", "text/plain", "Anmeldeserver nicht erreichbar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    TestServer server;
    server.server().Post("/oauth2/token", [&c](const httplib::Request&, httplib::Response& res) {
      res.status = c.status;
      if (c.status == 302) res.set_header("Location", "/elsewhere");
      res.set_content(c.body, c.content_type);
    });
    // Would hand out a token if the 302 were followed; the loop at the end of each case checks
    // that no request came here.
    server.server().Post("/elsewhere", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"({"access_token":"stolen"})", "application/json");
    });
    server.start();
    AccountFixture fx(server.base_url(), "tok-old");
    TestBrowser browser;
    int raised = 0;
    auto result = fx.rt.block_on(api_login_browser(fx.state, shell_with(browser.opener(), &raised)));
    if (c.error) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *c.error);
      EXPECT_TRUE(fx.bearer() == "tok-old");
      // The fixture keeps tok-old in memory, so a token file here would mean that the failed login
      // had written one.
      EXPECT_FALSE(std::filesystem::exists(fx.token_file()));
      EXPECT_EQ(raised, 0);
    } else {
      ASSERT_TRUE(result) << result.error();
      EXPECT_TRUE(fx.bearer() == "tok");
      EXPECT_EQ(raised, 1);
    }
    for (const auto& r : server.requests()) EXPECT_NE(r.path, "/elsewhere");
  }
}

TEST(BrowserLogin, AnUnreachableTokenEndpointIsReported) {
  uint16_t closed_port = test::closed_port();
  // No server is started, yet the browser does follow the redirect, so the login gets its code and
  // fails at the exchange.
  AccountFixture fx("http://127.0.0.1:" + std::to_string(closed_port));
  TestBrowser browser;
  auto result = fx.rt.block_on(api_login_browser(fx.state, shell_with(browser.opener())));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Anmeldeserver nicht erreichbar");
}

TEST(BrowserLogin, ASecondLoginCancelsTheFirstAndClosesItsPort) {
  TestServer server;
  server.server().Post("/oauth2/token", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"access_token":"tok-second"})", "application/json");
  });
  server.start();
  AccountFixture fx(server.base_url());
  TestBrowser idle;
  // Spawned rather than blocked on, since no redirect will answer this login. Waiting for its
  // opener makes sure it is under way before the second starts; otherwise it would be open which
  // of the two is cancelled.
  auto first = asio::co_spawn(fx.rt.executor(), api_login_browser(fx.state, shell_with(idle.opener(false))),
                              asio::use_future);
  idle.wait_until_opened();
  const OpenedUrl first_url = idle.opened().at(0);

  TestBrowser browser;
  auto second = fx.rt.block_on(api_login_browser(fx.state, shell_with(browser.opener())));
  auto first_result = first.get();
  ASSERT_FALSE(first_result);
  EXPECT_EQ(first_result.error(), "Anmeldung abgebrochen.");
  EXPECT_TRUE(test::refuses_connections(first_url.port()));
  ASSERT_TRUE(second) << second.error();
  const OpenedUrl second_url = browser.opened().at(0);
  EXPECT_NE(second_url.port(), first_url.port());
  EXPECT_NE(second_url.query.at("state"), first_url.query.at("state"));
  EXPECT_TRUE(fx.bearer() == "tok-second");
}

TEST(BrowserLogin, NoRedirectWithinTheWaitTimesOutAndClosesThePort) {
  AccountFixture fx("http://127.0.0.1:" + std::to_string(test::closed_port()));
  TestBrowser idle;
  LoginShell shell = shell_with(idle.opener(false));
  // The idle opener sends no redirect, so the login has to end by this limit, here 200 ms.
  shell.wait_limit = std::chrono::milliseconds(200);
  auto result = fx.rt.block_on(api_login_browser(fx.state, shell));
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), "Zeitüberschreitung bei der Anmeldung. Bitte starte sie neu.");
  EXPECT_TRUE(test::refuses_connections(idle.opened().at(0).port()));
}

TEST(BrowserLogin, FailsBeforeTheBrowserOpensOnABadBaseOrOpener) {
  {
    // The empty base fails the address check, so the opener's count stays at 0.
    AccountFixture fx("");
    int opened = 0;
    auto result = fx.rt.block_on(
        api_login_browser(fx.state, shell_with([&](std::string) -> std::expected<void, std::string> {
                            ++opened;
                            return {};
                          })));
    ASSERT_FALSE(result);
    EXPECT_TRUE(result.error().starts_with("Ungültige Server-Adresse: ")) << result.error();
    EXPECT_EQ(opened, 0);
  }
  {
    // The base is valid here, so the opener is reached; its own error text is appended to the
    // login's message, and neither a redirect nor a token server is needed.
    AccountFixture fx("http://127.0.0.1:" + std::to_string(test::closed_port()));
    auto result = fx.rt.block_on(
        api_login_browser(fx.state, shell_with([](std::string) -> std::expected<void, std::string> {
                            return std::unexpected("kein Browser");
                          })));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "Browser konnte nicht geöffnet werden: kein Browser");
  }
}

}  // namespace
}  // namespace quorvel::account

/*
 * Runs the current-user, session-check and logout commands against a local HTTP server and checks
 * the returned text, the requests that arrived and what became of the token. The token is looked
 * at in two places, the client's bearer value and the token file, which have to agree. A 401 on
 * the session check and a logout clear it, while the other failures tested here leave it in place.
 * Each command is a coroutine that block_on drives to its end, so the checks after it see the
 * final state.
 */
#include "account/session_commands.hpp"

#include <gtest/gtest.h>

#include "account/token_store.hpp"
#include "account_fixture.hpp"
#include "raw_client.hpp"
#include "support/test_server.hpp"

namespace quorvel::account {
namespace {

using test::AccountFixture;
using testing::TestServer;

constexpr std::string_view kSessionText = "Sitzung abgelaufen. Bitte melde dich erneut an.";

void answer(httplib::Response& res, int status, const std::string& body,
            const std::string& type = "application/json") {
  res.status = status;
  res.set_content(body, type);
}

// A signed-in state whose token file exists, against a server that answers one path.
struct SignedIn {
  TestServer server;
  std::unique_ptr<AccountFixture> fx;

  SignedIn(const std::string& path, int status, std::string body, std::string type = "application/json") {
    // Captured by value, because the handler runs after the constructor's arguments are gone.
    auto handler = [status, body, type](const httplib::Request&, httplib::Response& res) {
      answer(res, status, body, type);
    };
    server.server().Get(path, handler);
    server.server().Post(path, handler);
    server.start();
    // Created only once the server has started, because it takes the server's address; hence the
    // pointer.
    fx = std::make_unique<AccountFixture>(server.base_url(), "tok");
    fx->rt.block_on(set_token(*fx->state.api, "tok"));
  }
};

TEST(GetCurrentUser, AnswersEmailThenUserNameOrOneText) {
  struct Case {
    int status;
    std::string body;
    CommandResult want;
  };
  // Success gives a JSON array of email and user name, and other fields such as roles are dropped.
  // With both fields absent, the missing email is the one reported.
  const Case cases[] = {
      {200, R"({"email":"a@b.de","username":"anna","roles":["PLAYER"]})", R"(["a@b.de","anna"])"},
      {200, R"({})", std::unexpected("/api/users/me response is missing email")},
      {200, R"({"email":"a@b.de"})", std::unexpected("/api/users/me response is missing username")},
      {401, "", std::unexpected(std::string(kSessionText))},
      {500, "kaputt", std::unexpected("API request failed with status 500 Internal Server Error: kaputt")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    SignedIn s("/api/users/me", c.status, c.body);
    EXPECT_EQ(s.fx->rt.block_on(api_get_current_user(s.fx->state)), c.want);
    EXPECT_TRUE(s.fx->bearer() == "tok");  // never cleared here, not even on 401
    EXPECT_TRUE(std::filesystem::exists(s.fx->token_file()));
    // Ends the test here if the count is wrong, since the next line reads the first request.
    ASSERT_EQ(s.server.requests().size(), 1u);
    EXPECT_EQ(s.server.requests()[0].header("Authorization"), "Bearer tok");
  }
}

TEST(CheckSession, Only401ForgetsTheToken) {
  struct Case {
    int status;
    std::string body;
    bool token_kept;
  };
  // The last two rows answer 200 with a body that cannot be decoded, one with a number where the
  // list belongs and one that is not JSON. Both are errors, yet say nothing against the token, so
  // it stays.
  const Case cases[] = {
      {200, R"({"games":[]})", true}, {401, "", false},        {500, "", true},
      {200, R"({"games":7})", true},  {200, "not json", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
    SignedIn s("/api/users/me/playtime", c.status, c.body);
    CommandResult result = s.fx->rt.block_on(api_check_session(s.fx->state));
    if (c.status == 200 && c.body == R"({"games":[]})") {
      EXPECT_EQ(result, "null");
    } else {
      ASSERT_FALSE(result);
      if (c.status == 401) {
        EXPECT_EQ(result.error(), kSessionText);
      } else if (c.status == 500) {
        // With an empty body the text ends at the status, with no colon and body after it.
        EXPECT_EQ(result.error(), "API request failed with status 500 Internal Server Error");
      } else {
        EXPECT_TRUE(result.error().starts_with("error in decode: ")) << result.error();
      }
    }
    EXPECT_EQ(s.fx->bearer().has_value(), c.token_kept);
    EXPECT_EQ(std::filesystem::exists(s.fx->token_file()), c.token_kept);
  }
}

TEST(CheckSession, AnUnreachableServerKeepsTheToken) {
  // Nothing listens on this port, so the request fails before there is a status that could count
  // as a 401.
  AccountFixture fx("http://127.0.0.1:" + std::to_string(test::closed_port()), "tok");
  auto result = fx.rt.block_on(api_check_session(fx.state));
  ASSERT_FALSE(result);
  EXPECT_TRUE(result.error().starts_with("error in transport: ")) << result.error();
  EXPECT_TRUE(fx.bearer() == "tok");
}

TEST(Logout, StopsSessionsThenEndsTheServerSessionThenClearsTheToken) {
  TestServer server;
  std::vector<std::string> order;
  server.server().Post("/api/auth/logout", [&](const httplib::Request& req, httplib::Response& res) {
    // Recording the header proves that the token was still held when the request went out.
    // Clearing it earlier would leave the entry without "Bearer tok".
    order.push_back("server logout with " + req.get_header_value("Authorization"));
    res.status = 204;
  });
  server.start();
  AccountFixture fx(server.base_url());
  fx.rt.block_on(set_token(*fx.state.api, "tok"));
  StopAllSessions stop = [&](app::AppState&) -> boost::asio::awaitable<void> {
    order.push_back("sessions stopped");
    co_return;
  };
  ::testing::internal::CaptureStderr();
  auto result = fx.rt.block_on(api_logout(fx.state, stop));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(result, "null");
  // Both the stop callback and the server handler append to this list, so it shows their relative
  // order.
  EXPECT_EQ(order, (std::vector<std::string>{"sessions stopped", "server logout with Bearer tok"}));
  EXPECT_EQ(fx.bearer(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(fx.token_file()));
}

TEST(Logout, AFailedServerLogoutIsOnlyAWarning) {
  AccountFixture fx("http://127.0.0.1:" + std::to_string(test::closed_port()));
  fx.rt.block_on(set_token(*fx.state.api, "tok"));
  ::testing::internal::CaptureStderr();
  // An empty stop callback is accepted, and logout goes on without it.
  auto result = fx.rt.block_on(api_logout(fx.state, {}));
  std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, "null");
  EXPECT_TRUE(printed.starts_with("Warnung: Abmelden am Server fehlgeschlagen: error in transport: "))
      << printed;
  // One newline means that the failure printed a single line.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
  EXPECT_EQ(fx.bearer(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(fx.token_file()));

  // Without a token the request still goes out, without an Authorization header.
  SignedIn refused("/api/auth/logout", 401, "");
  // SignedIn has stored a token, so it is removed first to reach the signed-out case.
  refused.fx->rt.block_on(set_token(*refused.fx->state.api, std::nullopt));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refused.fx->rt.block_on(api_logout(refused.fx->state, {})), "null");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warnung: Abmelden am Server fehlgeschlagen: error in response: status code 401 "
            "Unauthorized\n");
  ASSERT_EQ(refused.server.requests().size(), 1u);
  EXPECT_FALSE(refused.server.requests()[0].has_header("Authorization"));
}

}  // namespace
}  // namespace quorvel::account

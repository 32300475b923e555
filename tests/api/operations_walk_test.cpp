// Every REST operation against a real server on 127.0.0.1: what goes on the wire and what
// kind of answer comes back.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>

#include "api/operations/authentication.hpp"
#include "api/operations/community_forum.hpp"
#include "api/operations/games.hpp"
#include "api/operations/manifests.hpp"
#include "api/operations/my_feedback.hpp"
#include "api/operations/notifications.hpp"
#include "api/operations/player_polls.hpp"
#include "api/operations/playtime.hpp"
#include "api/operations/public.hpp"
#include "api/operations/public_forum.hpp"
#include "api/operations/users.hpp"
#include "api/rest/api_config.hpp"
#include "runtime/runtime.hpp"
#include "support/test_server.hpp"

namespace quorvel::api::operations {
namespace {

namespace asio = boost::asio;
using quorvel::testing::TestServer;
using records::NotificationKind;
using records::Reason;

// What the handler saw, taken inside the handler where the body has been read.
struct Seen {
  std::string method, target, body, authorization, content_type, user_agent;
  // get_header_value gives an empty string for an absent header as well, so these flags are needed
  // to tell "not sent" from "sent empty".
  bool has_authorization = false, has_content_type = false;
};

// Braced by position in the tests as status, content type, body.
struct Answer {
  int status = 200;
  std::string content_type = "application/json";
  std::string body = "{}";
  bool omit_content_type = false;
};

// Gives every request the same stored answer and keeps a record of what arrived. Requests are
// handled on the server's threads, so answer_ and seen_ are shared with the test and guarded by
// mutex_.
class Server {
 public:
  // Returns only once the server is running, so a test can send its first request straight away.
  Server() {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      // Fills the first three fields by position, so method, target and body must stay at the
      // front of Seen in that order.
      Seen s{req.method, req.target, req.body};
      s.has_authorization = req.has_header("Authorization");
      s.authorization = req.get_header_value("Authorization");
      s.has_content_type = req.has_header("Content-Type");
      s.content_type = req.get_header_value("Content-Type");
      s.user_agent = req.get_header_value("User-Agent");
      // The record is stored before the handler returns and the answer goes out, so a test can
      // call seen() right after an operation without waiting.
      seen_.push_back(std::move(s));
      res.status = answer_.status;
      if (answer_.omit_content_type) {
        res.body = answer_.body;
      } else {
        res.set_content(answer_.body, answer_.content_type);
      }
    };
    auto& s = server_.server();
    // All five verbs lead to the same handler, so an operation that used the wrong one would still
    // be answered; the comparison of seen methods is what catches it.
    s.Get(".*", handler).Post(".*", handler).Put(".*", handler).Patch(".*", handler).Delete(".*", handler);
    server_.start();
    while (!server_.server().is_running()) std::this_thread::yield();
  }

  // Also forgets earlier requests, so seen() afterwards holds just those made under the new
  // answer.
  void answer(Answer a) {
    std::lock_guard lock(mutex_);
    answer_ = std::move(a);
    seen_.clear();
  }
  // Hands out a copy made under the lock, which stays stable while further requests arrive.
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  std::string base_url() const { return server_.base_url(); }

 private:
  TestServer server_;
  std::mutex mutex_;
  Answer answer_;
  std::vector<Seen> seen_;
};

// The outcome of one call, reduced to what the table compares.
struct Outcome {
  bool ok = false;
  std::string error;  // display text
};

// The operations return different record and error types; reducing them to a flag and a text lets
// one table hold them all. The value of a success is dropped.
template <class T, class E>
Outcome outcome(const std::expected<T, rest::ClientError<E>>& r) {
  return r ? Outcome{true, ""} : Outcome{false, rest::display_client_error(r.error())};
}

using Invoke = std::function<asio::awaitable<Outcome>(Configuration)>;

// Takes the call by value so that it lives in this coroutine's frame. The lambda made by CALL has
// long returned when the awaitable is finally resumed, and a reference to its temporary would
// dangle.
template <class Awaitable>
asio::awaitable<Outcome> await_outcome(Awaitable call) {
  co_return outcome(co_await std::move(call));
}

// The operation is called outside the coroutine, so its arguments may be temporaries.
#define CALL(expr) [](Configuration c) { return await_outcome(expr); }

// One operation with the request it must send. The expressions given to CALL refer to the
// configuration as c, the parameter name fixed by that macro.
struct Row {
  const char* name;
  Invoke invoke;
  const char* method;
  const char* target;
  const char* body;  // nullptr: no body and no content-type
  // The table always runs with a token configured, so false means that the operation must leave it
  // out, not that none was available.
  bool bearer;
  // Selects the canned body for the success run and tells whether the operation is expected to
  // check the content type.
  const char* answer;  // "record", "list", "none" or "raw"
};

// Leaving out the token gives "tok"; passing nullopt gives a configuration without one.
Configuration config_for(const std::string& base, std::optional<std::string> token = "tok") {
  Configuration c;
  c.base_path = base;
  c.user_agent = "QuorvelClient/0.12.0";
  c.client = *HttpClient::create({});
  c.bearer_access_token = std::move(token);
  return c;
}

// The targets and bodies are compared literally and so pin the encoding. In "v 1/ä" the space
// becomes a plus, the slash %2F and the ä its two UTF-8 bytes; the segment ".." becomes %2E%2E so
// that it is not taken for a step up the path. Absent optional arguments disappear from the query,
// as do absent fields from the JSON, whereas an explicit TriState null is written as null.
std::vector<Row> rows() {
  // Accepts every chunk and keeps nothing; the callback for the head is left empty. The table
  // needs only to know whether the download succeeded.
  const rest::RawBodySink drop{nullptr, [](std::span<const char>) { return true; }};
  return {
      {"available_games", CALL(available_games(c)), "GET", "/api/games", nullptr, true, "list"},
      {"available_versions", CALL(available_versions(c, "linux", "x86_64", "beta")), "GET",
       "/api/games/versions?os=linux&architecture=x86_64&channel=beta", nullptr, true, "list"},
      {"version_history", CALL(version_history(c, 7, "linux", std::nullopt, "live")), "GET",
       "/api/games/7/versions/history?os=linux&channel=live", nullptr, true, "list"},
      {"authorize_launch", CALL(authorize_launch(c, "v 1/ä")), "GET",
       "/api/games/versions/v+1%2F%C3%A4/authorize", nullptr, true, "record"},
      {"get_manifest", CALL(get_manifest(c, "v1")), "GET", "/api/manifest?version=v1", nullptr, true, "list"},
      {"download_file_by_path",
       [drop](Configuration c) {
         // Written by hand because CALL's lambda captures nothing, and the sink has to be copied
         // into the row: the local in rows() is gone by the time the row is run.
         return await_outcome(download_file_by_path(c, "v1", "bin/game.exe", drop));
       },
       "GET", "/api/manifest/v1/file?path=bin%2Fgame.exe", nullptr, true, "raw"},
      {"my_playtime", CALL(my_playtime(c)), "GET", "/api/users/me/playtime", nullptr, true, "record"},
      {"start_session", CALL(start_session(c, {42})), "POST", "/api/playtime/start",
       R"({"gameVersionId":42})", true, "record"},
      {"heartbeat", CALL(heartbeat(c, -5)), "POST", "/api/playtime/heartbeat/-5", nullptr, true, "record"},
      {"stop_session", CALL(stop_session(c, 9)), "POST", "/api/playtime/stop/9", nullptr, true, "record"},
      {"me", CALL(me(c)), "GET", "/api/users/me", nullptr, true, "record"},
      {"auth_logout", CALL(auth_logout(c)), "POST", "/api/auth/logout", nullptr, true, "none"},
      {"list_my_feedback", CALL(list_my_feedback(c)), "GET", "/api/users/me/feedback", nullptr, true, "list"},
      {"send_feedback", CALL(send_feedback(c, {3, {}, "Hallo \"Team\"", records::FeedbackSource::Launcher})),
       "POST", "/api/users/me/feedback", R"({"gameId":3,"text":"Hallo \"Team\"","source":"LAUNCHER"})", true,
       "record"},
      {"get_my_feedback", CALL(get_my_feedback(c, 11)), "GET", "/api/users/me/feedback/11", nullptr, true,
       "record"},
      {"answer_team", CALL(answer_team(c, 11, {"ok"})), "POST", "/api/users/me/feedback/11/messages",
       R"({"body":"ok"})", true, "record"},
      {"mark_my_feedback_read", CALL(mark_my_feedback_read(c, 11)), "POST", "/api/users/me/feedback/11/read",
       nullptr, true, "none"},
      {"list_notifications", CALL(list_notifications(c, 0, 20)), "GET",
       "/api/users/me/notifications?page=0&size=20", nullptr, true, "record"},
      {"count_unread_notifications", CALL(count_unread_notifications(c)), "GET",
       "/api/users/me/notifications/unread", nullptr, true, "record"},
      {"mark_notification_read", CALL(mark_notification_read(c, 5)), "POST",
       "/api/users/me/notifications/5/read", nullptr, true, "none"},
      {"mark_notifications_read",
       CALL(mark_notifications_read(c, 3, std::vector{NotificationKind::Poll, NotificationKind::Release})),
       "POST", "/api/users/me/notifications/read?gameId=3&kind=POLL&kind=RELEASE", nullptr, true, "none"},
      {"list_player_polls", CALL(list_player_polls(c, 3, "v1")), "GET", "/api/games/3/polls?versionSlug=v1",
       nullptr, true, "list"},
      {"answer_player_poll",
       CALL(answer_player_poll(c, 3, "p1", std::nullopt,
                               {std::vector<std::string>{"a", "b"}, rest::TriState<std::string>::null()})),
       "POST", "/api/games/3/polls/p1/answer", R"({"options":["a","b"],"comment":null})", true, "record"},
      {"dismiss_player_poll", CALL(dismiss_player_poll(c, 3, "p1", "v1")), "POST",
       "/api/games/3/polls/p1/dismiss?versionSlug=v1", nullptr, true, "none"},
      {"get_roadmap", CALL(get_roadmap(c, "space-game")), "GET", "/api/public/games/space-game/roadmap",
       nullptr, false, "record"},
      {"get_game_news", CALL(get_game_news(c, "g", 2, 10)), "GET", "/api/public/games/g/news?page=2&size=10",
       nullptr, false, "record"},
      {"get_news_post", CALL(get_news_post(c, "g", "..")), "GET", "/api/public/games/g/news/%2E%2E", nullptr,
       false, "record"},
      {"get_forum", CALL(get_forum(c, "a b")), "GET", "/api/public/games/a+b/forum", nullptr, false,
       "record"},
      {"get_forum_category", CALL(get_forum_category(c, "g", "ideas", "top", std::nullopt, 5)), "GET",
       "/api/public/games/g/forum/categories/ideas?sort=top&size=5", nullptr, false, "record"},
      {"get_forum_me", CALL(get_forum_me(c, "g")), "GET", "/api/community/games/g/forum/me", nullptr, true,
       "record"},
      {"get_community_thread", CALL(get_community_thread(c, "g", 8, 1)), "GET",
       "/api/community/games/g/forum/threads/8?page=1", nullptr, true, "record"},
      {"create_forum_thread", CALL(create_forum_thread(c, "g", {"ideas", "T", "B"})), "POST",
       "/api/community/games/g/forum/threads", R"({"category":"ideas","title":"T","body":"B"})", true,
       "record"},
      {"update_forum_thread", CALL(update_forum_thread(c, "g", 8, {std::string("T"), std::string("B")})),
       "PATCH", "/api/community/games/g/forum/threads/8", R"({"title":"T","body":"B"})", true, "record"},
      {"delete_forum_thread", CALL(delete_forum_thread(c, "g", 8)), "DELETE",
       "/api/community/games/g/forum/threads/8", nullptr, true, "none"},
      {"reply_to_forum_thread", CALL(reply_to_forum_thread(c, "g", 8, {"r"})), "POST",
       "/api/community/games/g/forum/threads/8/replies", R"({"body":"r"})", true, "record"},
      {"update_forum_reply", CALL(update_forum_reply(c, "g", 8, 2, {"r2"})), "PATCH",
       "/api/community/games/g/forum/threads/8/replies/2", R"({"body":"r2"})", true, "record"},
      {"delete_forum_reply", CALL(delete_forum_reply(c, "g", 8, 2)), "DELETE",
       "/api/community/games/g/forum/threads/8/replies/2", nullptr, true, "none"},
      {"vote_for_idea", CALL(vote_for_idea(c, "g", 8)), "PUT", "/api/community/games/g/forum/threads/8/vote",
       nullptr, true, "record"},
      {"withdraw_vote", CALL(withdraw_vote(c, "g", 8)), "DELETE",
       "/api/community/games/g/forum/threads/8/vote", nullptr, true, "record"},
      {"report_forum_post", CALL(report_forum_post(c, "g", {int64_t{7}, {}, Reason::Spam, {}})), "POST",
       "/api/community/games/g/forum/reports", R"({"threadId":7,"reason":"SPAM"})", true, "none"},
  };
}

class Operations : public ::testing::Test {
 protected:
  // Moves the configuration into the call and blocks until the outcome is there, so the server's
  // record can be inspected directly afterwards.
  Outcome run(const Invoke& invoke, Configuration config) { return rt_.block_on(invoke(std::move(config))); }

  runtime::Runtime rt_{2, 2};
  Server server_;
};

// Every row goes through three exchanges: the answer it expects, an HTML answer with status 200,
// and a 503. Each one sets its own answer and builds a new configuration, so nothing carries over
// between them.
TEST_F(Operations, EachSendsItsRequestAndReadsItsAnswerKind) {
  const auto table = rows();
  // Guards against rows being lost by accident; the number has to be raised together with the
  // table.
  ASSERT_EQ(table.size(), 40u);
  for (const auto& row : table) {
    // The checks below are shared by all rows, so this name is what identifies the operation in a
    // failure message.
    SCOPED_TRACE(row.name);
    // Copied into a std::string so that the comparisons below look at the text and not at
    // pointers.
    const std::string answer = row.answer;
    // Records get an empty object, lists an empty array; the others an HTML page that is
    // never read.
    server_.answer(answer == "record" ? Answer{200, "application/json", "{}"}
                   : answer == "list" ? Answer{200, "application/json", " [ ]\n"}
                                      : Answer{200, "text/html", "<html>not json</html>"});
    const Outcome out = run(row.invoke, config_for(server_.base_url()));
    EXPECT_TRUE(out.ok) << out.error;
    const auto seen = server_.seen();
    // Exactly one request per call, so a repeated or additional request fails too. It is an ASSERT
    // because seen[0] is read next; a failure here ends the whole test and skips the later rows.
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, row.method);
    EXPECT_EQ(seen[0].target, row.target);
    EXPECT_EQ(seen[0].user_agent, "QuorvelClient/0.12.0");
    // For the public operations this shows that the configured token is not passed on.
    EXPECT_EQ(seen[0].has_authorization, row.bearer);
    if (row.bearer) {
      EXPECT_EQ(seen[0].authorization, "Bearer tok");
    }
    // Operations without a body must send no content type either, even when they are POST or PUT.
    EXPECT_EQ(seen[0].has_content_type, row.body != nullptr);
    if (row.body != nullptr) {
      // Compares the exact text, so the order of the fields and the omission of empty ones count,
      // not just equivalent JSON.
      EXPECT_EQ(seen[0].body, row.body);
      EXPECT_EQ(seen[0].content_type, "application/json");
    } else {
      EXPECT_EQ(seen[0].body, "");
    }

    // A record or list answer refuses a non-JSON content type; the others never look.
    server_.answer(Answer{200, "text/html", "{}"});
    const Outcome html = run(row.invoke, config_for(server_.base_url()));
    if (answer == "record" || answer == "list") {
      EXPECT_FALSE(html.ok);
      // Only the fixed part of the message is searched, because the type named after it differs
      // from row to row.
      EXPECT_NE(html.error.find("Received `text/html` content type response that cannot be converted to `"),
                std::string::npos)
          << html.error;
      EXPECT_NE(html.error.find(answer == "list" ? "`Vec&lt;models::" : "`models::"), std::string::npos)
          << html.error;
    } else {
      // With nothing to decode, status 200 is enough whatever the content type says.
      EXPECT_TRUE(html.ok) << html.error;
    }

    // Every operation fails with the refusal's status, whatever it declares.
    server_.answer(Answer{503, "text/plain", "down"});
    const Outcome refused = run(row.invoke, config_for(server_.base_url()));
    EXPECT_FALSE(refused.ok);
    // The display text carries the status and its reason phrase but not the body "down", and it is
    // the same for every kind of answer.
    EXPECT_EQ(refused.error, "error in response: status code 503 Service Unavailable");
  }
}

TEST_F(Operations, WithoutATokenNoAuthorizationIsSent) {
  // Uses an operation that sends a bearer token when it has one. Without one the request still
  // goes out, minus the header, and it is left to the server to refuse it.
  server_.answer(Answer{200, "application/json", "{}"});
  auto out = run(CALL(me(c)), config_for(server_.base_url(), std::nullopt));
  EXPECT_TRUE(out.ok) << out.error;
  ASSERT_EQ(server_.seen().size(), 1u);
  EXPECT_FALSE(server_.seen()[0].has_authorization);
}

TEST_F(Operations, PublicConfigurationDropsOnlyTheToken) {
  // The client shares its configuration through a locked pointer, so both copies below are taken
  // from the same object.
  ApiClient client{"auth_token",
                   std::make_shared<runtime::Locked<Configuration>>(config_for(server_.base_url()))};
  // The coroutine uses the lambda's captures, so the lambda object must live until it finishes. It
  // does, because block_on completes within the same full expression that created the temporary.
  auto [full, pub] = rt_.block_on([&]() -> asio::awaitable<std::pair<Configuration, Configuration>> {
    co_return std::pair{co_await rest::api_config(client), co_await rest::public_api_config(client)};
  }());
  EXPECT_EQ(full.bearer_access_token, "tok");
  EXPECT_FALSE(pub.bearer_access_token.has_value());
  EXPECT_EQ(pub.base_path, full.base_path);
  EXPECT_EQ(pub.user_agent, full.user_agent);
  EXPECT_EQ(pub.client, full.client);
  // The shared configuration keeps its token; a copy taken before a logout keeps the old one.
  auto again = rt_.block_on(rest::api_config(client));
  EXPECT_EQ(again.bearer_access_token, "tok");
  // Clears the token in the shared object itself, as the lines below check. The lock is held by a
  // temporary that ends with this statement, which leaves it free for the next api_config call.
  rt_.block_on(
      [&]() -> asio::awaitable<void> { (*co_await client.config->lock()).bearer_access_token.reset(); }());
  EXPECT_EQ(again.bearer_access_token, "tok");
  // A newly taken copy does see the change, so code that must notice a logout has to fetch its
  // configuration again instead of keeping an old copy.
  EXPECT_FALSE(rt_.block_on(rest::api_config(client)).bearer_access_token.has_value());
}

}  // namespace
}  // namespace quorvel::api::operations

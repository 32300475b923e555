// How operations treat what the server answers: status classes, content types, charsets,
// refusal bodies and streamed downloads.
#include <gtest/gtest.h>

#include <mutex>
#include <thread>

#include "api/operations/community_forum.hpp"
#include "api/operations/manifests.hpp"
#include "api/operations/notifications.hpp"
#include "api/operations/public.hpp"
#include "api/operations/users.hpp"
#include "runtime/runtime.hpp"
#include "support/bare_server.hpp"
#include "support/test_server.hpp"

namespace quorvel::api::operations {
namespace {

using quorvel::testing::BareServer;
using quorvel::testing::TestServer;

// Rows fill this by position as status, content type, body. An empty content_type makes the
// handler set the body alone and leave the header to the server.
struct Reply {
  int status = 200;
  std::optional<std::string> content_type = "application/json";
  std::string body;
};

// Each test stores a reply, runs operations against it and then inspects their results or the
// recorded targets. The handler works on the server's threads, so reply_ and targets_ are touched
// only under mutex_.
class Answers : public ::testing::Test {
 protected:
  void SetUp() override {
    // One handler serves every path, so a wrongly built URL still gets the stored reply and shows
    // up only through targets(). The target is recorded with its query and its percent-encoding
    // intact, which is what the URL comparisons rely on.
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      targets_.push_back(req.target);
      res.status = reply_.status;
      if (reply_.content_type) {
        res.set_content(reply_.body, *reply_.content_type);
      } else {
        res.body = reply_.body;
      }
    };
    server_.server().Get(".*", handler).Post(".*", handler).Put(".*", handler).Delete(".*", handler);
    // The loop that follows holds SetUp back until the server reports that it is running, so no
    // test sends a request too early.
    server_.start();
    while (!server_.server().is_running()) std::this_thread::yield();
  }

  // Clearing the targets along with the swap means that targets() covers only the requests made
  // since the latest reply() call.
  void reply(Reply r) {
    std::lock_guard lock(mutex_);
    reply_ = std::move(r);
    targets_.clear();
  }
  // Returns a copy, because a reference would be read after the lock is gone while the handler may
  // still append.
  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

  // A missing base selects the test server, but an empty string counts as given and is passed on
  // unchanged; the test for an unusable base depends on that difference.
  Configuration config(std::optional<std::string> base = std::nullopt) {
    Configuration c;
    c.base_path = base.value_or(server_.base_url());
    c.user_agent = "QuorvelClient/0.12.0";
    c.client = *HttpClient::create({});
    c.bearer_access_token = "tok";
    return c;
  }

  // Drives the operation to its end on the runtime and hands back its result, so test bodies stay
  // sequential and locals they lend to a call outlive it.
  template <class Awaitable>
  auto run(Awaitable call) {
    return rt_.block_on(std::move(call));
  }

  runtime::Runtime rt_{2, 2};
  TestServer server_;
  std::mutex mutex_;
  Reply reply_;
  std::vector<std::string> targets_;
};

TEST_F(Answers, StatusRuleSuccessUpTo399AndFrom600) {
  // The neighbours of both edges are listed: 399 and 600 pass, 400 and 599 are refused. Only the
  // range from 400 to 599 counts as a refusal.
  struct Case {
    int status;
    bool ok;
  } cases[] = {{200, true}, {204, true}, {399, true}, {600, true}, {400, false}, {404, false}, {599, false}};
  for (const auto& c : cases) {
    reply({c.status, "text/plain", ""});
    // This operation reads no record from its answer, so an empty text/plain body cannot fail in
    // decoding and the status alone decides the outcome.
    auto r = run(mark_notification_read(config(), 5));
    EXPECT_EQ(r.has_value(), c.ok) << c.status;
    if (!c.ok) {
      ASSERT_NE(r.error().response(), nullptr);
      EXPECT_EQ(r.error().response()->status, c.status);
    }
  }
}

TEST_F(Answers, RecordAnswersNeedAJsonContentType) {
  // Success by status is not enough: a 204 still has its empty body decoded and ends in an EOF
  // error. A +json suffix is accepted, while other types are refused before the body is looked at,
  // and the message drops parameters such as charset. In the last row the number ends at byte 23,
  // which is the column shown.
  struct Case {
    Reply reply;
    std::string error;  // display text, "" for success
  } cases[] = {
      {{204, "application/json", ""}, "error in decode: EOF while parsing a value at line 1 column 0"},
      {{200, "text/html", R"({"voteCount":1})"},
       "error in decode: Received `text/html` content type response that cannot be converted to "
       "`models::VoteResponse`"},
      {{200, "text/plain; charset=utf-8", R"({"voteCount":1})"},
       "error in decode: Received `text/plain` content type response that cannot be converted to "
       "`models::VoteResponse`"},
      {{200, "application/vnd.quorvel+json", R"({"voteCount":1})"}, ""},
      {{200, "application/json", R"({"voteCount":2147483648})"},
       "error in decode: invalid value: integer `2147483648`, expected i32 at line 1 column 23"},
  };
  for (const auto& c : cases) {
    reply(c.reply);
    auto r = run(vote_for_idea(config(), "g", 1));
    // Success maps to the empty string, so an unexpected failure prints its full text in the
    // comparison.
    EXPECT_EQ(r ? "" : rest::display_client_error(r.error()), c.error) << c.reply.body;
  }
}

// The test server always names a content type; this answer has none.
TEST_F(Answers, MissingContentTypeCountsAsOctetStream) {
  // The raw answer is written by hand, so Content-Length must be kept equal to the body, which is
  // 15 bytes here. The body is valid JSON for the record, which leaves the missing header as the
  // sole cause of the refusal.
  BareServer bare("HTTP/1.1 200 OK\r\nContent-Length: 15\r\nConnection: close\r\n\r\n{\"voteCount\":1}");
  auto r = run(vote_for_idea(config(bare.base_url()), "g", 1));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(rest::display_client_error(r.error()),
            "error in decode: Received `application/octet-stream` content type response that cannot be "
            "converted to `models::VoteResponse`");
}

TEST_F(Answers, BodiesAreDecodedByTheirCharset) {
  // Bytes are converted to UTF-8 before the JSON is read: E9 in iso-8859-1 becomes C3 A9. An
  // unknown charset name falls back to UTF-8. A stray FF becomes the replacement character EF BF
  // BD, so the answer is accepted although read_json on its own refuses such a byte.
  struct Case {
    std::string content_type, body, email;
  } cases[] = {
      {"application/json; charset=iso-8859-1", "{\"email\":\"caf\xE9\"}", "caf\xC3\xA9"},
      {"application/json", "{\"email\":\"caf\xC3\xA9\"}", "caf\xC3\xA9"},
      {"application/json; charset=nonsense", "{\"email\":\"caf\xC3\xA9\"}", "caf\xC3\xA9"},
      {"application/json", "{\"email\":\"a\xFF\"}", "a\xEF\xBF\xBD"},
  };
  for (const auto& c : cases) {
    reply({200, c.content_type, c.body});
    auto r = run(me(config()));
    ASSERT_TRUE(r.has_value()) << rest::display_client_error(r.error());
    EXPECT_EQ(r->email, c.email);
  }
  // A refusal's text is decoded the same way.
  reply({500, "text/plain; charset=latin1", "f\xFCr"});
  auto r = run(me(config()));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().response()->content, "f\xC3\xBCr");
}

TEST_F(Answers, RefusalsKeepTheirBodyAndReadTheEntity) {
  // An empty refusal body gives empty content and no entity, so callers must check the entity
  // before using it.
  reply({404, "text/plain", ""});
  auto empty = run(get_roadmap(config(), "g"));
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error().response()->content, "");
  EXPECT_FALSE(empty.error().response()->entity.has_value());

  // The entity is read from the body even under text/html, and surrounding whitespace does no
  // harm.
  reply({404, "text/html", "[ ]\n"});
  auto roadmap = run(get_roadmap(config(), "g"));
  EXPECT_EQ(roadmap.error().response()->entity->debug(), "Status404");

  // A 409 yields an entity that prints as Status400, so the entity's name must not be taken for
  // the status of the answer.
  reply({409, "application/json", "[]"});
  auto vote = run(vote_for_idea(config(), "g", 1));
  EXPECT_EQ(vote.error().response()->entity->debug(), "Status400");
  EXPECT_EQ(vote.error().response()->content, "[]");
}

TEST_F(Answers, OptionalQueryValuesAndBasePathAreUsedAsGiven) {
  // The reply is set once, so the targets of all five calls pile up in order and are compared
  // together at the end.
  reply({200, "application/json", "{}"});
  ASSERT_TRUE(run(get_game_news(config(), "g", std::nullopt, std::nullopt)).has_value());
  ASSERT_TRUE(run(mark_notifications_read(config(), std::nullopt, std::nullopt)).has_value());
  // An empty list of kinds must produce the same target as no list at all, without a dangling
  // question mark.
  ASSERT_TRUE(run(mark_notifications_read(config(), std::nullopt, std::vector<records::NotificationKind>{}))
                  .has_value());
  ASSERT_TRUE(run(mark_notifications_read(config(), std::nullopt,
                                          std::vector{records::NotificationKind::FeedbackDone}))
                  .has_value());
  // The base is joined as it stands: its trailing slash plus the path's leading one gives "//api".
  ASSERT_TRUE(run(get_game_news(config(server_.base_url() + "/"), "g", 1, std::nullopt)).has_value());
  EXPECT_EQ(
      targets(),
      (std::vector<std::string>{
          "/api/public/games/g/news", "/api/users/me/notifications/read", "/api/users/me/notifications/read",
          "/api/users/me/notifications/read?kind=FEEDBACK_DONE", "//api/public/games/g/news?page=1"}));
}

TEST_F(Answers, UnusableBaseOrTokenFailsAsTransportBeforeSending) {
  reply({200, "application/json", "{}"});
  auto empty_base = run(me(config("")));
  ASSERT_FALSE(empty_base.has_value());
  EXPECT_NE(empty_base.error().transport(), nullptr);

  auto c = config();
  // A line break inside the token would end the header and begin another one, so the request has
  // to fail before it is sent.
  c.bearer_access_token = "tok\r\nX-Evil: 1";
  auto bad_token = run(me(std::move(c)));
  ASSERT_FALSE(bad_token.has_value());
  ASSERT_NE(bad_token.error().transport(), nullptr);
  // The failure text must not repeat the token. The search is for "tok", so a message that merely
  // contained the word "token" would fail here too.
  EXPECT_EQ(rest::display_client_error(bad_token.error()).find("tok"), std::string::npos);
  EXPECT_TRUE(targets().empty());
}

TEST_F(Answers, DownloadsStreamTheBodyAndReadRefusalsAsText) {
  // Stepping by 7, which is odd, runs through all 256 byte values in every 256 bytes, NUL and line
  // breaks included, so any text conversion on the way would show. The size makes it likely that
  // the body arrives in several chunks.
  std::string file(300000, '\0');
  for (size_t i = 0; i < file.size(); ++i) file[i] = static_cast<char>(i * 7);
  reply({200, "text/html", file});  // the content type plays no part
  std::string received;
  uint16_t head_status = 0;
  // The first callback gets the head, the second each piece of the body. A chunk is only a view,
  // so its bytes are copied at once. Both write to locals by reference, which works because run
  // blocks until the download is over.
  rest::RawBodySink sink{[&](const HttpHead& head) { head_status = head.status; },
                         [&](std::span<const char> chunk) {
                           received.append(chunk.data(), chunk.size());
                           return true;
                         }};
  auto ok = run(download_file_by_path(config(), "v1", "data/a b.pak", sink));
  ASSERT_TRUE(ok.has_value()) << rest::display_client_error(ok.error());
  EXPECT_EQ(head_status, 200);
  EXPECT_EQ(received, file);
  // In the query value the slash becomes %2F and the space a plus sign.
  EXPECT_EQ(targets(), std::vector<std::string>{"/api/manifest/v1/file?path=data%2Fa+b.pak"});

  // Emptied first so that the last check proves the refusal's body went to the error's content and
  // not to the sink.
  received.clear();
  reply({403, "text/plain", "not yours"});
  auto refused = run(download_file_by_path(config(), "v1", "x", sink));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().response()->content, "not yours");
  EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace quorvel::api::operations

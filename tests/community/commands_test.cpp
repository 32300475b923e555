// The community commands end to end: dispatcher, operation, server on 127.0.0.1, failure
// text and JSON answer.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "api/platform_id.hpp"
#include "community/community_harness.hpp"

namespace quorvel::community {
namespace {

using nlohmann::json;

struct CommandCase {
  const char* command;
  json args;
};

// GoogleTest finds this through argument-dependent lookup, so it has to stay in the namespace of
// `CommandCase`. A failing case is then named by its command.
void PrintTo(const CommandCase& c, std::ostream* os) { *os << c.command; }

// Commands that work without a session. The command also becomes the test name below, so each may
// appear only once in this table; the same holds for `kBearer`.
const CommandCase kPublic[] = {
    {"api_get_game_news", {{"gameSlug", "g"}, {"page", 0}, {"size", 10}}},
    {"api_get_news_post", {{"gameSlug", "g"}, {"postSlug", "p"}}},
    {"api_get_roadmap", {{"gameSlug", "g"}}},
    {"api_get_forum", {{"gameSlug", "g"}}},
    {"api_get_forum_category",
     {{"gameSlug", "g"}, {"category", "c"}, {"sort", "new"}, {"page", 0}, {"size", 20}}},
};

// One bearer command per area, with its own text function.
const CommandCase kBearer[] = {
    {"api_get_forum_thread", {{"gameSlug", "g"}, {"threadId", 1}, {"page", 0}}},
    {"api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 1}, {"voted", true}}},
    {"api_get_polls", {{"gameId", 1}}},
    {"api_list_my_feedback", json::object()},
    {"api_send_feedback", {{"gameId", 1}, {"text", "t"}}},
    {"api_get_notifications", {{"page", 0}, {"size", 20}}},
    {"api_mark_notifications_read", {{"kinds", json::array()}}},
};

// Runs every public command through the same four checks: no token is sent, and 500, 404 and 401
// each lead to a fixed text whatever the command.
class PublicCommands : public CommunityTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(PublicCommands, SendNoAuthorizationEvenWithAStoredToken) {
  answer_all(200, "{}");
  // A token is stored on purpose. Without one, a missing header would prove nothing about the
  // command leaving it out.
  start("stored-token");
  (void)call(GetParam().command, GetParam().args);
  // An assertion that stops the test, because the lines below index the first request.
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_FALSE(requests()[0].has_header("Authorization"));
  EXPECT_EQ(requests()[0].header("User-Agent"), "QuorvelClient/0.12.0");
}

TEST_P(PublicCommands, A500WithoutBodyGivesTheConnectionTextAndOneLogLine) {
  answer_all(500, "");
  start();
  ::testing::internal::CaptureStderr();
  const std::string text = refusal(GetParam().command, GetParam().args);
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(text, kConnection);
  // Comparing the whole of stderr, not just searching it, is what proves that exactly one line was
  // printed. The player's text stays general while the log keeps the status.
  EXPECT_EQ(log, "Public page request failed: API request failed with status 500 Internal Server Error\n");
}

TEST_P(PublicCommands, A404GivesTheHiddenTextAndPrintsNothing) {
  answer_all(404, R"({"message":"hidden"})");
  start();
  ::testing::internal::CaptureStderr();
  const std::string text = refusal(GetParam().command, GetParam().args);
  // A 404 counts as an answer here and not as a breakdown, so nothing may be logged, unlike the
  // 500 above.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(text, kHidden);
}

TEST_P(PublicCommands, A401IsNoSessionEnd) {
  answer_all(401, "");
  start();
  ::testing::internal::CaptureStderr();
  // The same status gives `kSession` for the bearer commands. A public command sends no token, so
  // a 401 says nothing about the session and is treated like any other failed request.
  EXPECT_EQ(refusal(GetParam().command, GetParam().args), kConnection);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Public page request failed: "), std::string::npos);
}

// GoogleTest accepts only letters, digits and underscores in these names and requires them to be
// unique, which the command names satisfy.
INSTANTIATE_TEST_SUITE_P(All, PublicCommands, ::testing::ValuesIn(kPublic),
                         [](const auto& info) { return std::string(info.param.command); });

// Runs one command from each area through the shared handling of the token and of a 401. The
// area's own texts are covered by `AreaTexts`.
class BearerCommands : public CommunityTest, public ::testing::WithParamInterface<CommandCase> {};

TEST_P(BearerCommands, WithoutATokenSendNoneAndA401EndsTheSession) {
  answer_all(401, R"({"error":"unauthorized"})");
  start(std::nullopt);
  EXPECT_EQ(refusal(GetParam().command, GetParam().args), kSession);
  // The request goes out even without a token: the session ends because the server answered 401,
  // not through a check made beforehand.
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_FALSE(requests()[0].has_header("Authorization"));
}

TEST_P(BearerCommands, SendTheStoredToken) {
  // The status is of no interest here. The answer is thrown away and only the recorded request is
  // examined.
  answer_all(403, "");
  start("stored-token");
  (void)call(GetParam().command, GetParam().args);
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].header("Authorization"), "Bearer stored-token");
}

INSTANTIATE_TEST_SUITE_P(OnePerArea, BearerCommands, ::testing::ValuesIn(kBearer),
                         [](const auto& info) { return std::string(info.param.command); });

TEST_F(CommunityTest, IllTypedArgumentsAreRefusedBeforeAnyRequest) {
  // The server would accept everything, so the empty request list at the end can only come from
  // the arguments being refused first.
  answer_all(200, "{}");
  start();
  // Numbers in quotes are not converted: "12" is refused although it would parse as an integer.
  EXPECT_EQ(refusal("api_get_forum_thread", {{"gameSlug", "g"}, {"threadId", "12"}, {"page", 0}}),
            "invalid args `threadId` for command `api_get_forum_thread`: invalid type: string \"12\", "
            "expected i64");
  // `rfind(prefix, 0)` looks only at position 0, so a result of 0 means "starts with". The rest of
  // the message is left open.
  EXPECT_EQ(refusal("api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 1}, {"voted", "true"}})
                .rfind("invalid args `voted` for command `api_vote_on_idea`", 0),
            0u);
  // Reasons are matched with their case: "spam" is refused here, while "SPAM" is sent in the
  // report test below.
  EXPECT_EQ(refusal("api_report_forum_post", {{"gameSlug", "g"}, {"reason", "spam"}})
                .rfind("invalid args `reason` for command `api_report_forum_post`", 0),
            0u);
  // `kinds` has to be given even when it is empty. `gameId` may be left out, as the case in
  // `kBearer` does.
  EXPECT_EQ(refusal("api_mark_notifications_read", {{"gameId", 1}})
                .rfind("invalid args `kinds` for command `api_mark_notifications_read`", 0),
            0u);
  EXPECT_TRUE(requests().empty());
}

// Each area's texts through a real refusal: status, marker words in the body, first match.
struct RefusalCase {
  const char* command;
  int status;
  // Sent as the raw response body. Markers are found as parts of words and with their case:
  // "Blocked: coauthorship" gives the author text because it contains "author", while its capital
  // B keeps it from matching "blocked".
  const char* body;
  const char* text;
};

// Status and body are printed too, since the same command occurs in many cases and would not tell
// them apart.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.command << " " << c.status << " " << c.body; }

// The reference stays valid because the table is static. `at` throws for an unknown command, so a
// `RefusalCase` with a new command needs a row here as well. The JSON library turns a list of
// pairs that each begin with a string into an object, which makes the commands the keys.
const json& args_of(const std::string& command) {
  static const json table = {
      {"api_reply_to_forum_thread", {{"gameSlug", "g"}, {"threadId", 1}, {"body", "b"}}},
      {"api_report_forum_post", {{"gameSlug", "g"}, {"threadId", 1}, {"reason", "OTHER"}}},
      {"api_answer_poll", {{"gameId", 1}, {"pollKey", "k"}, {"options", json::array({"a"})}}},
      {"api_answer_feedback", {{"feedbackId", 4}, {"body", "b"}}},
      {"api_list_my_feedback", json::object()},
  };
  return table.at(command);
}

class AreaTexts : public CommunityTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(AreaTexts, RefusalBecomesTheAreasText) {
  answer_all(GetParam().status, GetParam().body);
  start();
  ::testing::internal::CaptureStderr();
  // The capture keeps log lines out of the test output. Its text is not checked, but it has to be
  // fetched to end the capture, since GoogleTest allows only one at a time.
  EXPECT_EQ(refusal(GetParam().command, args_of(GetParam().command)), GetParam().text);
  (void)::testing::internal::GetCapturedStderr();
}

// Bodies with two markers fix the order of the checks. For a forum 403, "blocked; not the author"
// gives the ban text, so "blocked" is looked for before "author". For a 409, "closed and locked"
// gives the text about the closed topic, "closed" alone another one, and "Locked" with a capital
// falls through to the general text. A poll's 400 looks at the comment before "Unknown answer".
// Markers belong to their area: "Own posts" means nothing to feedback. Statuses without a text of
// their own end as the connection text in the forum, elsewhere as the plain status line plus any
// body.
INSTANTIATE_TEST_SUITE_P(
    Markers, AreaTexts,
    ::testing::Values(
        RefusalCase{"api_report_forum_post", 400, "Own posts cannot be reported",
                    "Eigene Beiträge kannst du nicht melden."},
        RefusalCase{"api_reply_to_forum_thread", 400, "", "Der Text ist leer oder zu lang."},
        RefusalCase{"api_reply_to_forum_thread", 403, "blocked; not the author",
                    "Dein Konto ist im Forum gesperrt. Lesen kannst du weiter."},
        RefusalCase{"api_reply_to_forum_thread", 403, "Blocked: coauthorship",
                    "Das kann nur, wer den Beitrag geschrieben hat."},
        RefusalCase{"api_reply_to_forum_thread", 403, "Blocked",
                    "Schreiben und abstimmen können nur die Tester des Spiels."},
        RefusalCase{"api_reply_to_forum_thread", 404, "", "Diesen Beitrag gibt es nicht mehr."},
        RefusalCase{"api_reply_to_forum_thread", 409, "closed and locked",
                    "Das Thema ist geschlossen. Neue Antworten schreibt nur noch das Team."},
        RefusalCase{"api_reply_to_forum_thread", 409, "closed",
                    "Auf dieses Thema kann niemand mehr antworten."},
        RefusalCase{"api_reply_to_forum_thread", 409, "Locked",
                    "Dieser Beitrag kann nicht mehr geändert werden."},
        RefusalCase{"api_report_forum_post", 429, "",
                    "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben."},
        RefusalCase{"api_reply_to_forum_thread", 500, "oops", kConnection},
        RefusalCase{"api_answer_poll", 400, "Comment must not exceed 500; Unknown answer",
                    "Der Text ist zu lang, höchstens 500 Zeichen."},
        RefusalCase{"api_answer_poll", 400, "no comment; Unknown answer",
                    "Diese Umfrage nimmt keinen Text mehr an."},
        RefusalCase{"api_answer_poll", 400, "Unknown answer x",
                    "Die Antworten haben sich gerade geändert. Wähle bitte noch einmal."},
        RefusalCase{"api_answer_poll", 400, "", "Wähle eine Antwort."},
        RefusalCase{"api_answer_poll", 403, "", "Du hast keinen Zugriff auf dieses Spiel."},
        RefusalCase{"api_answer_poll", 404, "", "Diese Umfrage gibt es nicht mehr."},
        RefusalCase{"api_answer_poll", 409, "already answered",
                    "Du hast schon geantwortet, vielleicht im Spiel."},
        RefusalCase{"api_answer_poll", 409, "", "Die Umfrage ist gerade zu Ende gegangen."},
        RefusalCase{"api_answer_poll", 405, "", "API request failed with status 405 Method Not Allowed"},
        RefusalCase{"api_answer_feedback", 400, "Own posts", "Der Text ist leer oder zu lang."},
        RefusalCase{"api_answer_feedback", 403, "", "Du hast keinen Zugriff auf dieses Spiel."},
        RefusalCase{"api_answer_feedback", 404, "", "Dieses Feedback wurde nicht gefunden."},
        RefusalCase{"api_answer_feedback", 429, "",
                    "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben."},
        RefusalCase{"api_answer_feedback", 500, "down",
                    "API request failed with status 500 Internal Server Error: down"},
        RefusalCase{"api_list_my_feedback", 404, "", "API request failed with status 404 Not Found"}));

TEST_F(CommunityTest, ForumConversionFailureIsLoggedAndShownAsTheConnectionText) {
  // Author and time are present, so the id is the only thing the message can complain about.
  answer_all(200, R"({"author":{"name":"a"},"createdAt":"2026-01-02T03:04:05Z"})");
  start();
  ::testing::internal::CaptureStderr();
  // A success status is not enough: an answer that cannot be converted takes the same path as a
  // failed request, with the same log prefix and the same text for the player.
  EXPECT_EQ(refusal("api_reply_to_forum_thread", args_of("api_reply_to_forum_thread")), kConnection);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Public page request failed: Forum response is missing a reply id\n");
}

TEST_F(CommunityTest, ForumStandingWithoutUsernameIsAForumFailure) {
  // The same empty object is enough for a vote, where defaults fill the gaps. Here there is
  // nothing to stand in for the username.
  answer_all(200, "{}");
  start();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refusal("api_get_forum_me", {{"gameSlug", "g"}}), kConnection);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Public page request failed: Forum response is missing the username\n");
}

TEST_F(CommunityTest, PathsAndQueriesAreSentAsGiven) {
  // Each call is refused, which does not matter: only what arrived at the server is compared.
  answer_all(404, "");
  start();
  (void)call("api_get_forum_category",
             {{"gameSlug", "g"}, {"category", "a b&c"}, {"sort", "votes"}, {"page", 2}, {"size", 25}});
  // Path segments use the form encoding: a blank becomes "+", and "&" becomes "%26". The slash in
  // the news slug below becomes "%2F", so it cannot split the path.
  EXPECT_EQ(requests().back().target,
            "/api/public/games/g/forum/categories/a+b%26c?sort=votes&page=2&size=25");
  (void)call("api_get_forum_thread", {{"gameSlug", "g"}, {"threadId", 4}, {"page", 0}});
  EXPECT_EQ(requests().back().target, "/api/community/games/g/forum/threads/4?page=0");
  (void)call("api_get_news_post", {{"gameSlug", "g"}, {"postSlug", "a/b"}});
  EXPECT_EQ(requests().back().target, "/api/public/games/g/news/a%2Fb");
  (void)call("api_update_forum_reply", {{"gameSlug", "g"}, {"threadId", -1}, {"replyId", 2}, {"body", ""}});
  EXPECT_EQ(requests().back().method, "PATCH");
  // A negative id is passed on as it is; judging it is left to the server.
  EXPECT_EQ(requests().back().target, "/api/community/games/g/forum/threads/-1/replies/2");
  (void)call("api_update_forum_thread", {{"gameSlug", "g"}, {"threadId", 3}, {"title", " T "}, {"body", ""}});
  (void)call("api_create_forum_thread",
             {{"gameSlug", "g"}, {"category", "ideen"}, {"title", "T"}, {"body", "B"}});
  (void)call("api_answer_feedback", {{"feedbackId", 5}, {"body", "  hi "}});
  const auto sent = bodies();
  // Each of the seven calls leaves one entry, the three GETs included, so the first body of
  // interest has index 3.
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[3], R"({"body":""})");
  // Blanks around the title and an empty body are sent untouched. A trim on the way would show in
  // these exact strings.
  EXPECT_EQ(sent[4], R"({"title":" T ","body":""})");
  EXPECT_EQ(sent[5], R"({"category":"ideen","title":"T","body":"B"})");
  EXPECT_EQ(sent[6], R"({"body":"  hi "})");
}

TEST_F(CommunityTest, FeedbackConversionFailureReachesThePlayerInEnglish) {
  // The entry lacks the time of the last message. Unlike in the forum, the text of the conversion
  // error itself becomes the refusal, so changing its wording changes what the player reads.
  answer_all(200,
             R"([{"id":1,"gameId":2,"gameName":"G","status":"NEW","createdAt":"2026-01-02T03:04:05Z"}])");
  start();
  EXPECT_EQ(refusal("api_list_my_feedback"), "Feedback response is missing the time of the last message");
}

TEST_F(CommunityTest, ReportLeavesOutWhatWasNotGivenAndABlankComment) {
  answer_all(204, "");
  start();
  // A null `replyId` is treated like an absent one, and a comment of blanks is dropped from the
  // body altogether.
  ASSERT_EQ(call("api_report_forum_post", {{"gameSlug", "a b/c"},
                                           {"threadId", 12},
                                           {"replyId", nullptr},
                                           {"reason", "SPAM"},
                                           {"comment", "   "}}),
            ipc::Answer("null"));
  // Only a wholly blank comment is dropped. This one has content and keeps its outer blanks.
  ASSERT_EQ(call("api_report_forum_post",
                 {{"gameSlug", "g"}, {"replyId", 3}, {"reason", "OTHER"}, {"comment", " so "}}),
            ipc::Answer("null"));
  // U+3000 is the ideographic space. It has to count as blank too, so a check for ASCII whitespace
  // alone would let this comment through.
  ASSERT_EQ(
      call("api_report_forum_post", {{"gameSlug", "g"}, {"reason", "ILLEGAL"}, {"comment", "\u3000\t"}}),
      ipc::Answer("null"));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0].method, "POST");
  EXPECT_EQ(sent[0].target, "/api/community/games/a+b%2Fc/forum/reports");
  EXPECT_EQ(bodies(), (std::vector<std::string>{R"({"threadId":12,"reason":"SPAM"})",
                                                R"({"replyId":3,"reason":"OTHER","comment":" so "})",
                                                R"({"reason":"ILLEGAL"})"}));
}

TEST_F(CommunityTest, VotesArePutAndDeleteWithDefaultsFromTheRequest) {
  answer_all(200, "{}");
  start();
  // 9007199254740993 is 2^53 + 1, which a double cannot hold. If the id passed through one
  // anywhere, the path would end in ...992. The empty answer is filled with a count of 0 and the
  // `voted` value that was asked for.
  EXPECT_EQ(call("api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 9007199254740993}, {"voted", true}}),
            ipc::Answer(R"({"voteCount":0,"voted":true})"));
  EXPECT_EQ(call("api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 5}, {"voted", false}}),
            ipc::Answer(R"({"voteCount":0,"voted":false})"));
  const auto sent = requests();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].method, "PUT");
  EXPECT_EQ(sent[0].path, "/api/community/games/g/forum/threads/9007199254740993/vote");
  EXPECT_EQ(sent[1].method, "DELETE");
  EXPECT_EQ(sent[1].path, "/api/community/games/g/forum/threads/5/vote");
  EXPECT_EQ(bodies(), (std::vector<std::string>{"", ""}));
  // A vote says everything through method and path, so there is neither a body nor a type for one.
  EXPECT_FALSE(sent[0].has_header("Content-Type"));
}

TEST_F(CommunityTest, VoteAnswerAsTheServerSentIt) {
  answer_all(200, R"({"voteCount":8,"voted":true})");
  start();
  // The request takes the vote back but the server reports it as still set. The answer wins; the
  // requested value only fills a gap.
  EXPECT_EQ(call("api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 5}, {"voted", false}}),
            ipc::Answer(R"({"voteCount":8,"voted":true})"));
}

TEST_F(CommunityTest, AVoteAnswerWithoutBodyIsAFailure) {
  // No body at all differs from "{}": there is no object whose missing fields could be filled, so
  // the vote counts as failed.
  answer_all(204, "");
  start();
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(refusal("api_vote_on_idea", {{"gameSlug", "g"}, {"threadId", 5}, {"voted", false}}), kConnection);
  EXPECT_EQ(::testing::internal::GetCapturedStderr().rfind("Public page request failed: ", 0), 0u);
}

// Builds an installed version from the four values that decide whether its slug is sent; name and
// path are fillers. The designated initialisers have to follow the order in which the struct
// declares its members.
app::InstalledVersion install(std::string server, std::string platform, int64_t game_id, std::string slug) {
  return {.server = std::move(server),
          .game_id = game_id,
          .platform = std::move(platform),
          .version_slug = std::move(slug),
          .version_name = "v",
          .path = "/nonexistent"};
}

// Gives the feedback route a sequence of statuses, which a fixed answer cannot do, so that a
// second attempt can be told from the first.
class FeedbackSending : public CommunityTest {
 protected:
  // Answers the n-th request with the n-th status; later requests get the last.
  void answer_in_turn(std::vector<int> statuses) {
    // `statuses` is captured by value because the handler runs long after this function has
    // returned.
    routes().Post(
        "/api/users/me/feedback", [this, statuses](const httplib::Request& req, httplib::Response& res) {
          keep_body(req);
          // With {400, 201} the requests get 400, 201, 201 and so on. The list needs at least one
          // entry, since `size() - 1` is the last index.
          const std::size_t n = std::min(seen_++, statuses.size() - 1);
          res.status = statuses[n];
          res.set_content(res.status < 400 ? R"({"id":42})" : R"({"message":"refused"})", "application/json");
        });
  }
  void start_installed() {
    start("t");
    // Server, platform and game 7 all match what the tests ask for, so the slug "v1-2" goes along
    // with the first attempt.
    set_installs({install(base_url(), api::platform_id(), 7, "v1-2")});
  }

 private:
  // Starts at 0 for each test, because GoogleTest builds a new fixture object every time.
  std::size_t seen_ = 0;
};

TEST_F(FeedbackSending, A400ToTheInstalledVersionIsSentOnceMoreWithoutIt) {
  answer_in_turn({400, 201});
  start_installed();
  EXPECT_EQ(call("api_send_feedback", {{"gameId", 7}, {"text", " Absturz "}}), ipc::Answer("42"));
  // The first body names the version and gets the 400. The second leaves it out, is otherwise
  // identical and gets the 201, whose id 42 is the answer.
  EXPECT_EQ(bodies(), (std::vector<std::string>{
                          R"({"gameId":7,"versionSlug":"v1-2","text":" Absturz ","source":"LAUNCHER"})",
                          R"({"gameId":7,"text":" Absturz ","source":"LAUNCHER"})"}));
}

TEST_F(FeedbackSending, NeverAThirdAttempt) {
  // The 201 is bait: a third attempt would succeed and turn the expected refusal into an answer.
  answer_in_turn({400, 400, 201});
  start_installed();
  EXPECT_EQ(refusal("api_send_feedback", {{"gameId", 7}, {"text", ""}}), "Der Text ist leer oder zu lang.");
  EXPECT_EQ(requests().size(), 2u);
}

TEST_F(FeedbackSending, NoRetryWithoutAVersionOrForOtherRefusals) {
  answer_in_turn({400});
  start("t");
  // Neither entry may count: one is for another platform, and the other's server differs by a
  // trailing slash, as addresses are compared exactly. With no version to leave out, a second
  // attempt would only repeat the first.
  set_installs(
      {install(base_url(), "other-os", 7, "v1-2"), install(base_url() + "/", api::platform_id(), 7, "v0")});
  EXPECT_EQ(refusal("api_send_feedback", {{"gameId", 7}, {"text", "x"}}), "Der Text ist leer oder zu lang.");
  EXPECT_EQ(bodies(), std::vector<std::string>{R"({"gameId":7,"text":"x","source":"LAUNCHER"})"});
}

TEST_F(FeedbackSending, NoRetryAfterA429) {
  answer_in_turn({429});
  start_installed();
  EXPECT_EQ(refusal("api_send_feedback", {{"gameId", 7}, {"text", "x"}}),
            "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben.");
  // A matching version is installed, so the single request shows that a 429 does not lead to the
  // attempt without it.
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(CommunityTest, FeedbackWithoutAnIdIsRefused) {
  // A success status without an id is refused as well, since the id is what the command returns.
  answer_all(201, "{}");
  start();
  EXPECT_EQ(refusal("api_send_feedback", {{"gameId", 7}, {"text", "x"}}),
            "Feedback response did not include an id");
}

TEST_F(CommunityTest, PollsNameTheInstalledVersionOnlyForThisServerAndPlatform) {
  answer_all(200, "[]");
  start();
  const std::string platform = api::platform_id();
  // Each entry misses in exactly one point, in this order: server, platform, game. Dropping any
  // one of the three comparisons would put that entry's slug into the query.
  set_installs({install(base_url() + "/", platform, 7, "other-server"),
                install(base_url(), "other-os", 7, "other-os"),
                install(base_url(), platform, 8, "other-game")});
  EXPECT_EQ(call("api_get_polls", {{"gameId", 7}}), ipc::Answer("[]"));
  EXPECT_EQ(requests().back().target, "/api/games/7/polls");

  // The list is replaced while the app is running, and the next command already uses it.
  set_installs({install(base_url(), platform, 7, "v 1.2")});
  EXPECT_EQ(call("api_get_polls", {{"gameId", 7}}), ipc::Answer("[]"));
  EXPECT_EQ(requests().back().target, "/api/games/7/polls?versionSlug=v+1.2");
  (void)call("api_answer_poll",
             {{"gameId", 7}, {"pollKey", "a b"}, {"options", json::array()}, {"comment", "  "}});
  EXPECT_EQ(requests().back().target, "/api/games/7/polls/a+b/answer?versionSlug=v+1.2");
  // Here a blank comment is sent as null, whereas a forum report leaves the field out. The empty
  // choice is passed on for the server to judge.
  EXPECT_EQ(bodies().back(), R"({"options":[],"comment":null})");
  EXPECT_EQ(call("api_dismiss_poll", {{"gameId", 7}, {"pollKey", "k"}}), ipc::Answer("null"));
  EXPECT_EQ(requests().back().target, "/api/games/7/polls/k/dismiss?versionSlug=v+1.2");
}

TEST_F(CommunityTest, MarkNotificationsReadQueries) {
  answer_all(204, "");
  start();
  struct Case {
    json args;
    const char* target;
  };
  // An absent and a null `gameId` both leave the parameter out, while -3 is sent. Kinds become
  // repeated parameters in the given order, with duplicates kept: two POLL entries give
  // `kind=POLL` twice.
  const Case cases[] = {
      {{{"gameId", nullptr}, {"kinds", json::array()}}, "/api/users/me/notifications/read"},
      {{{"gameId", 12}, {"kinds", {"NEWS_POST", "RELEASE"}}},
       "/api/users/me/notifications/read?gameId=12&kind=NEWS_POST&kind=RELEASE"},
      {{{"gameId", -3}, {"kinds", json::array()}}, "/api/users/me/notifications/read?gameId=-3"},
      {{{"kinds", {"POLL", "POLL"}}}, "/api/users/me/notifications/read?kind=POLL&kind=POLL"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(call("api_mark_notifications_read", c.args), ipc::Answer("null"));
    EXPECT_EQ(requests().back().method, "POST");
    EXPECT_EQ(requests().back().target, c.target);
  }
}

TEST_F(CommunityTest, CountsAndPagesFillWhatTheAnswerLacks) {
  // Separate routes are needed because each of the three commands gets an answer with different
  // gaps.
  routes().Get("/api/users/me/notifications/unread", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{}", "application/json");
  });
  routes().Get("/api/users/me/notifications", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(R"({"entries":null})", "application/json");
  });
  routes().Get("/api/public/games/g/news", [](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        R"({"entries":[{"type":"RELEASE","date":"2026-01-02T03:04:05.5+02:00"}],"total":3000000000})",
        "application/json");
  });
  start();
  EXPECT_EQ(call("api_count_unread_notifications"), ipc::Answer("0"));
  // A null list becomes an empty one, page and size come from the request, and the counts fall
  // back to 0.
  EXPECT_EQ(call("api_get_notifications", {{"page", 0}, {"size", 20}}),
            ipc::Answer(R"({"entries":[],"unread":0,"page":0,"size":20,"total":0})"));
  EXPECT_EQ(requests().back().target, "/api/users/me/notifications?page=0&size=20");
  // The total is beyond the 32-bit range and has to come back whole. The time keeps its offset and
  // gets three decimals, .5 becoming .500. Missing texts of an entry turn into null, but missing
  // platforms into an empty list.
  EXPECT_EQ(call("api_get_game_news", {{"gameSlug", "g"}, {"page", -1}, {"size", 10}}),
            ipc::Answer(
                R"({"entries":[{"type":"RELEASE","slug":null,"title":null,"summary":null,"versionName":null,)"
                R"("platforms":[],"releaseNotes":null,"date":"2026-01-02T03:04:05.500+02:00"}],)"
                R"("page":-1,"size":10,"total":3000000000})"));
  EXPECT_EQ(requests().back().target, "/api/public/games/g/news?page=-1&size=10");
}

TEST_F(CommunityTest, AnswersWithoutBodiesAreNull) {
  // HTML that would fail as JSON shows that these commands go by the status alone and do not parse
  // the body, unlike the vote, which needs one.
  answer_all(200, "<html>not json</html>", "text/html");
  start();
  const CommandCase cases[] = {
      {"api_delete_forum_thread", {{"gameSlug", "g"}, {"threadId", 1}}},
      {"api_delete_forum_reply", {{"gameSlug", "g"}, {"threadId", 1}, {"replyId", 2}}},
      {"api_mark_feedback_read", {{"feedbackId", 3}}},
      {"api_mark_notification_read", {{"notificationId", 4}}},
  };
  // All cases share one test, so the command is appended to say which one failed.
  for (const CommandCase& c : cases) EXPECT_EQ(call(c.command, c.args), ipc::Answer("null")) << c.command;
}

}  // namespace
}  // namespace quorvel::community

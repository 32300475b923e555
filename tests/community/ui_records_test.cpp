// The community UI records as the web UI receives them, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "community/feedback_views.hpp"
#include "community/forum_views.hpp"
#include "community/news_views.hpp"
#include "community/poll_views.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// Gives cases an author with both fields set, in contrast to a default author, which is written as
// a null name and team false.
ForumAuthorView team_author() { return {.name = "Mara", .team = true}; }

// Sets only id, slug, category and the two required-looking times, so the expected texts also pin
// the defaults: null title and body, state VISIBLE, zero counts, false flags. Two cases build on
// it, so changing a value here changes both of their expected strings.
ForumThreadDetailView bare_thread() {
  ForumThreadDetailView t;
  t.id = 7;
  t.slug = "s";
  t.category = {.slug = "ideas", .name = "Ideen", .kind = CategoryKind::Ideas};
  // An empty author is still written as an object, {"name":null,"team":false}, and not as null.
  t.author = {};
  t.created_at = "2026-01-02T03:04:05+00:00";
  t.last_activity_at = "2026-01-02T03:04:05+00:00";
  return t;
}

// `encode` is a callable so that the record is built and encoded while its test runs, not while
// the static table is initialised. A crash or exception in the encoder then belongs to one named
// case.
struct Case {
  const char* name;
  std::function<std::string()> encode;
  const char* expected;
};

// Shows the case name in failure output, since the callable has no readable form of its own.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class UiRecordJson : public ::testing::TestWithParam<Case> {};

// The left side is a std::string, so the comparison is by content and not by pointer. Key order,
// null fields and the absence of whitespace all count; reordering the written fields breaks the
// test even though the JSON would mean the same.
TEST_P(UiRecordJson, WritesExactBytes) { EXPECT_EQ(GetParam().encode(), GetParam().expected); }

// Adjacent raw literals join into one string, so the line splits in the expected texts add no
// bytes. An unset optional keeps its key and is written as null, while an empty list is written as
// []. A new field in a record therefore has to be added to each expected text that contains that
// record.
const Case kCases[] = {
    {"vote", [] { return app::encode_json(VoteView{.vote_count = -3, .voted = true}); },
     R"({"voteCount":-3,"voted":true})"},
    {"thread_replies_without_viewer_and_roadmap_item",
     [] {
       // The viewer is left unset and must appear as "viewer":null at the end, after the paging
       // numbers. The thread is nested as a full object with its own null fields.
       ForumThreadRepliesView v;
       v.thread = bare_thread();
       v.page = 0;
       v.size = 50;
       v.total = 0;
       return app::encode_json(v);
     },
     R"({"thread":{"id":7,"slug":"s","category":{"slug":"ideas","name":"Ideen","kind":"IDEAS"},)"
     R"("title":null,"body":null,"author":{"name":null,"team":false},"state":"VISIBLE",)"
     R"("createdAt":"2026-01-02T03:04:05+00:00","editedAt":null,"lastActivityAt":"2026-01-02T03:04:05+00:00",)"
     R"("replyCount":0,"voteCount":0,"ideaStatus":null,"roadmapItem":null,"pinned":false,"locked":false,)"
     R"("mine":false,"moderationReason":null},"replies":[],"page":0,"size":50,"total":0,"viewer":null})"},
    {"thread_detail_with_idea_status_and_roadmap_item",
     [] {
       ForumThreadDetailView t = bare_thread();
       // Enum values are written in upper case with underscores between words: UnderReview becomes
       // UNDER_REVIEW and InProgress becomes IN_PROGRESS. The linked roadmap item turns from null
       // into an object once it is set.
       t.idea_status = IdeaStatus::UnderReview;
       t.roadmap_item = LinkedRoadmapItemView{.key = "k", .title = "T", .status = RoadmapStatus::InProgress};
       t.state = PostState::Removed;
       t.moderation_reason = "spam";
       t.author = team_author();
       return app::encode_json(t);
     },
     R"({"id":7,"slug":"s","category":{"slug":"ideas","name":"Ideen","kind":"IDEAS"},)"
     R"("title":null,"body":null,"author":{"name":"Mara","team":true},"state":"REMOVED",)"
     R"("createdAt":"2026-01-02T03:04:05+00:00","editedAt":null,"lastActivityAt":"2026-01-02T03:04:05+00:00",)"
     R"("replyCount":0,"voteCount":0,"ideaStatus":"UNDER_REVIEW",)"
     R"("roadmapItem":{"key":"k","title":"T","status":"IN_PROGRESS"},"pinned":false,"locked":false,)"
     R"("mine":false,"moderationReason":"spam"})"},
    {"thread_summary_ideas_status_null",
     [] {
       ForumThreadSummaryView s;
       // This is 2^53 + 1, the first whole number a double cannot hold. An encoder that went
       // through floating point would write 9007199254740992 instead.
       s.id = 9007199254740993;
       // The slug is skipped on purpose of contrast: it comes out as "", while the equally unset
       // idea status comes out as null.
       s.category_slug = "c";
       s.title = "t";
       s.created_at = "a";
       s.last_activity_at = "b";
       s.reply_count = 2;
       s.vote_count = 3;
       s.pinned = true;
       return app::encode_json(s);
     },
     R"({"id":9007199254740993,"slug":"","categorySlug":"c","title":"t","author":{"name":null,"team":false},)"
     R"("state":"VISIBLE","createdAt":"a","lastActivityAt":"b","replyCount":2,"voteCount":3,)"
     R"("ideaStatus":null,"pinned":true,"locked":false})"},
    {"empty_roadmap", [] { return app::encode_json(RoadmapView{}); },
     R"({"milestones":[],"later":[],"updatedAt":null})"},
    {"roadmap_nested",
     [] {
       // Covers the full nesting, milestone to item to idea, next to a `later` entry that sits
       // outside any milestone.
       RoadmapView r;
       MilestoneView m{.key = "m1", .title = "Alpha", .status = RoadmapStatus::Done};
       // The item sets no status and so shows the default, PLANNED. Its description is null, but
       // the empty slug of the idea stays "".
       m.items.push_back({.key = "i1",
                          .title = "Item",
                          .ideas = {{.thread_id = 4, .slug = "", .title = "Idee", .vote_count = 1}}});
       // push_back copies `m`, so its items have to be in place before this line.
       r.milestones.push_back(m);
       // With no ideas given, the entry still writes "ideas":[] rather than dropping the key.
       r.later.push_back(
           {.key = "l", .title = "Later", .description = "d", .status = RoadmapStatus::Dropped});
       r.updated_at = "2026-03-01T00:00:00.500+02:00";
       return app::encode_json(r);
     },
     R"({"milestones":[{"key":"m1","title":"Alpha","target":null,"description":null,"status":"DONE",)"
     R"("versionName":null,"items":[{"key":"i1","title":"Item","description":null,"status":"PLANNED",)"
     R"("ideas":[{"threadId":4,"slug":"","title":"Idee","voteCount":1}]}]}],)"
     R"("later":[{"key":"l","title":"Later","description":"d","status":"DROPPED","ideas":[]}],)"
     R"("updatedAt":"2026-03-01T00:00:00.500+02:00"})"},
    {"release_entry_without_texts",
     [] {
       // Only type and date are set. The text fields become null, but platforms is a list and
       // becomes [].
       NewsEntryView e{.type = NewsEntryType::Release, .date = "2026-01-01T00:00:00+00:00"};
       return app::encode_json(e);
     },
     R"({"type":"RELEASE","slug":null,"title":null,"summary":null,"versionName":null,"platforms":[],)"
     R"("releaseNotes":null,"date":"2026-01-01T00:00:00+00:00"})"},
    {"news_page_total_beyond_32_bits",
     [] {
       // The braces make the shift happen in 64 bits; a plain 1 << 40 would overflow a 32-bit int.
       // The result is 1099511627776. The size of -1 shows that the encoder writes numbers as they
       // are and does no range check.
       NewsPageView p{.page = 2, .size = -1, .total = int64_t{1} << 40};
       p.entries.push_back({.type = NewsEntryType::Post,
                            .slug = "p",
                            .platforms = {"linux-x86_64", "windows-x86_64"},
                            .date = "d"});
       return app::encode_json(p);
     },
     R"({"entries":[{"type":"POST","slug":"p","title":null,"summary":null,"versionName":null,)"
     R"("platforms":["linux-x86_64","windows-x86_64"],"releaseNotes":null,"date":"d"}],)"
     R"("page":2,"size":-1,"total":1099511627776})"},
    {"news_post_escapes",
     [] {
       NewsPostView p{.slug = "a/b",
                      .title = "Say \"hi\"\\",
                      .summary = "",
                      .body = "line\nnext\x01 \xc3\xbc",
                      .published_at = "t"};
       return app::encode_json(p);
     },
     "{\"slug\":\"a/b\",\"title\":\"Say \\\"hi\\\"\\\\\",\"summary\":\"\",\"body\":\"line\\nnext\\u0001 "
     "\xc3\xbc\","
     "\"versionName\":null,\"platforms\":[],\"releaseNotes\":null,\"publishedAt\":\"t\",\"updatedAt\":null}"},
    {"forum_overview_empty", [] { return app::encode_json(ForumOverviewView{}); },
     R"({"categories":[],"latest":[]})"},
    {"thread_page",
     [] {
       ForumThreadPageView p;
       // The thread count of 5000000000 is above the unsigned 32-bit limit of 4294967295, so a
       // narrower field or cast would show up here. The empty description must stay "" while the
       // missing activity time is null.
       p.category = {.slug = "talk",
                     .name = "Talk",
                     .description = "",
                     .kind = CategoryKind::Discussion,
                     .thread_count = 5000000000,
                     .last_activity_at = std::nullopt};
       p.sort = "votes";
       p.page = 1;
       p.size = 25;
       p.total = 3;
       return app::encode_json(p);
     },
     R"({"category":{"slug":"talk","name":"Talk","description":"","kind":"DISCUSSION","threadCount":5000000000,)"
     R"("lastActivityAt":null},"threads":[],"sort":"votes","page":1,"size":25,"total":3})"},
    {"reply",
     [] {
       // A hidden reply keeps its body in the output: the state is only another field to the
       // encoder. The negative id is written with its sign.
       ForumReplyView r{.id = -1,
                        .author = team_author(),
                        .body = "b",
                        .state = PostState::Hidden,
                        .created_at = "c",
                        .edited_at = "e",
                        .mine = true};
       return app::encode_json(r);
     },
     R"({"id":-1,"author":{"name":"Mara","team":true},"body":"b","state":"HIDDEN","createdAt":"c",)"
     R"("editedAt":"e","mine":true,"moderationReason":null})"},
    {"viewer",
     [] {
       // `voted` is left out and falls back to false, independent of `can_vote`.
       return app::encode_json(
           ForumViewerView{.can_reply = false, .cannot_reply_reason = "LOCKED", .can_vote = true});
     },
     R"({"canReply":false,"cannotReplyReason":"LOCKED","canVote":true,"voted":false})"},
    {"forum_me", [] { return app::encode_json(ForumMeView{.username = "u"}); },
     R"({"username":"u","team":false,"canWrite":false,"reason":null,"blockedUntil":null,"hasPosted":false})"},
    {"poll_without_results_or_times",
     [] {
       // Results are null because none were set; the encoder does not derive that from `open` or
       // from the AFTER_CLOSE visibility.
       GamePollView p{.key = "k",
                      .question = "Q?",
                      .kind = PollKind::Multiple,
                      .open = true,
                      .results_visibility = ResultsVisibility::AfterClose};
       return app::encode_json(p);
     },
     R"({"key":"k","question":"Q?","description":null,"kind":"MULTIPLE","options":[],"allowComment":false,)"
     R"("opensAt":null,"closesAt":null,"open":true,"trigger":null,"answered":false,"dismissed":false,)"
     R"("results":null,"resultsVisibility":"AFTER_CLOSE"})"},
    {"poll_with_results",
     [] {
       // The options run a, b and the results run b, a, and both orders must survive, so the
       // encoder may not sort or match them up. Results are written even though the visibility is
       // HIDDEN: whoever fills the record has to leave them unset to withhold them. The kind is
       // not given and shows its default, SINGLE.
       GamePollView p{
           .key = "k",
           .question = "Q",
           .options = {{"a", "A"}, {"b", "B"}},
           .results = GamePollResultsView{.participants = 3, .options = {{"b", "B", 2}, {"a", "A", 1}}},
           .results_visibility = ResultsVisibility::Hidden};
       return app::encode_json(p);
     },
     R"({"key":"k","question":"Q","description":null,"kind":"SINGLE","options":[{"key":"a","label":"A"},)"
     R"({"key":"b","label":"B"}],"allowComment":false,"opensAt":null,"closesAt":null,"open":false,)"
     R"("trigger":null,"answered":false,"dismissed":false,"results":{"participants":3,"options":)"
     R"([{"key":"b","label":"B","votes":2},{"key":"a","label":"A","votes":1}]},"resultsVisibility":"HIDDEN"})"},
    {"empty_list", [] { return app::encode_json(std::vector<PollOptionDefinitionView>{}); }, "[]"},
    {"notification_without_subject",
     [] {
       // Subject id, subject key and path are separate optionals, and each is written as its own
       // null.
       NotificationView n{.id = 1,
                          .kind = NotificationKind::Release,
                          .game_id = 12,
                          .game_slug = "g",
                          .game_name = "G",
                          .text = "Neu",
                          .count = 1,
                          .updated_at = "u"};
       return app::encode_json(n);
     },
     R"({"id":1,"kind":"RELEASE","gameId":12,"gameSlug":"g","gameName":"G","text":"Neu","subjectId":null,)"
     R"("subjectKey":null,"count":1,"path":null,"read":false,"updatedAt":"u"})"},
    {"notification_page_empty",
     [] { return app::encode_json(NotificationPageView{.unread = 4, .page = 0, .size = 20, .total = 0}); },
     R"({"entries":[],"unread":4,"page":0,"size":20,"total":0})"},
    {"feedback_detail_without_messages",
     [] {
       MyFeedbackDetailView d;
       // The message count is the largest signed 64-bit value, 9223372036854775807, and must come
       // out digit for digit. It also need not agree with the message list, which is empty here.
       d.feedback = {.id = 5,
                     .game_id = -2,
                     .game_name = "G",
                     .source = FeedbackSource::Launcher,
                     .status = FeedbackStatus::Done,
                     .created_at = "c",
                     .last_message_at = "l",
                     .message_count = std::numeric_limits<int64_t>::max(),
                     .unread_replies = 0};
       return app::encode_json(d);
     },
     R"({"feedback":{"id":5,"gameId":-2,"gameName":"G","versionName":null,"source":"LAUNCHER","status":"DONE",)"
     R"("createdAt":"c","lastMessageAt":"l","comment":null,"hasBundle":false,)"
     R"("messageCount":9223372036854775807,"unreadReplies":0},"messages":[]})"},
    {"feedback_message",
     [] {
       // The spaces around the body must survive, as the encoder does not trim. A team message
       // without an author name writes null for it.
       return app::encode_json(FeedbackMessageView{.id = 3, .team = true, .body = " x ", .created_at = "c"});
     },
     R"({"id":3,"team":true,"authorName":null,"body":" x ","createdAt":"c"})"},
};

// The case name becomes the last part of the test name, as in
// Records/UiRecordJson.WritesExactBytes/vote. GoogleTest requires such names to be unique and made
// of letters, digits and underscores, so a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Records, UiRecordJson, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two rows are the smallest list that shows a separator: one comma between the objects and none
// after the last. The plain suite name does not clash with the parameterised one, which is
// registered under the Records/ prefix.
TEST(UiRecordJson, ListOfRecordsHasOneCommaBetweenObjects) {
  std::vector<PollOptionVotesView> rows{{"a", "A", 1}, {"b", "B", 0}};
  EXPECT_EQ(app::encode_json(rows),
            R"([{"key":"a","label":"A","votes":1},{"key":"b","label":"B","votes":0}])");
}

}  // namespace
}  // namespace quorvel::community

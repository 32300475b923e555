// Server records read by the real reader, converted into UI records: the required fields in
// their check order, the defaults, and the all-or-nothing lists.
#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/json/record.hpp"
#include "community/feedback_conversions.hpp"
#include "community/forum_conversions.hpp"
#include "community/news_conversions.hpp"
#include "community/notification_conversions.hpp"
#include "community/poll_conversions.hpp"

namespace quorvel::community {
namespace {

using nlohmann::json;
using namespace api::records;

// The encoded view, or the conversion's message.
template <class Record, class Convert>
std::string convert_json(const json& value, Convert convert) {
  // The value goes out as text and back through read_record, so a case covers the JSON reader as
  // well as the conversion. A type mismatch or bad timestamp in a fixture would therefore surface
  // here, before any conversion runs.
  auto record = api::json::read_record<Record>(value.dump());
  // The prefix keeps reader failures apart from conversion failures. Neither an expected message
  // nor an expected JSON text begins with it, so a record that can't be read never passes for one
  // the converter refused.
  if (!record) return "unreadable: " + record.error().text();
  auto view = convert(std::move(*record));
  // A refusal comes back as plain text in the same string type as a success. Callers tell them
  // apart by the first character: an encoded record starts with a brace, the messages with a
  // letter.
  if (!view) return view.error().message;
  return app::encode_json(std::move(*view));
}

// Record and View are deduced from the converter's signature, so a table row names just the
// function. The std::function hides both types, which lets converters for unrelated records sit in
// one table. It fits converters whose sole argument is the record; those that also take page,
// size, sort or a vote are called directly in the Lists tests.
template <class Record, class View>
std::function<std::string(const json&)> with(Converted<View> (*convert)(Record)) {
  // The function pointer is captured by value, so the returned callable stays valid after with()
  // has returned. Record has to be given explicitly because it can't be deduced from the json
  // argument.
  return [convert](const json& value) { return convert_json<Record>(value, convert); };
}

// Sent with a Z suffix but expected back as +00:00, so a matching output shows that the time was
// parsed and written anew, not passed through as a string.
constexpr const char* kTime = "2026-01-02T03:04:05Z";
constexpr const char* kTimeText = "2026-01-02T03:04:05+00:00";

// The author object is required where a record carries one, but its parts are not: other rows send
// an empty object or a null name and get name null and team false.
json author() { return {{"name", "nova"}, {"team", false}}; }

// Holds just the two required fields. It serves both as a forum category of its own and as the
// category nested in a thread or a thread page.
json category() { return {{"slug", "ideen"}, {"name", "Ideen"}}; }

// Exactly the fields the converter insists on. The same value is thus the complete record in
// RequiredFields and the minimal one in Defaults; adding an optional field here would take its
// default out of the test.
json summary() {
  return {{"id", 5},
          {"categorySlug", "ideen"},
          {"title", "T"},
          {"author", author()},
          {"createdAt", kTime},
          {"lastActivityAt", kTime}};
}

// Has no title, which a summary must have but a detail may lack: it is then written as null. The
// roadmapItem is optional as a whole, yet once present it needs its key and title, so it is
// included to make those two checks reachable.
json detail() {
  return {{"id", 7},
          {"category", category()},
          {"author", author()},
          {"createdAt", kTime},
          {"lastActivityAt", kTime},
          {"roadmapItem", {{"key", "k"}, {"title", "R"}}}};
}

// No body is sent: a reply without one converts, with body null.
json reply() { return {{"id", 9}, {"author", author()}, {"createdAt", kTime}}; }

// The same answer appears under options and under results.options because both lists are checked.
// With one entry in each, a key can be removed from the first and a label from the second, which
// shows where each check falls in the order.
json poll() {
  return {{"key", "p"},
          {"question", "Q"},
          {"kind", "SINGLE"},
          {"options", json::array({{{"key", "a"}, {"label", "A"}}})},
          {"open", true},
          {"results", {{"options", json::array({{{"key", "a"}, {"label", "A"}}})}}},
          {"resultsVisibility", "HIDDEN"}};
}

// The six required fields and nothing else, so the default rows built on it show what the rest of
// the UI record is filled with.
json feedback() {
  return {{"id", 1},         {"gameId", 2},        {"gameName", "G"},
          {"status", "NEW"}, {"createdAt", kTime}, {"lastMessageAt", kTime}};
}

// The three game fields are each required but share one message, so the rows that use this fixture
// remove them in separate cases.
json notification() {
  return {{"id", 1},         {"kind", "POLL"}, {"gameId", 2},       {"gameSlug", "g"},
          {"gameName", "G"}, {"text", "t"},    {"updatedAt", kTime}};
}

// One record whose required fields, removed from the check position onwards, must each
// name the first of them: which field is reported shows the check order.
struct RequiredCase {
  // Becomes the last part of the test's name through the lambda at the end of the instantiation,
  // so it must be unique within the table and consist of letters, digits and underscores.
  const char* name;
  std::function<std::string(const json&)> convert;
  // Must convert successfully as it stands; the test checks this before it removes anything.
  json complete;
  // The order of the entries is what is being tested: it has to match the order in which the
  // converter checks, which need not be the order of the keys in the JSON. A thread detail, for
  // example, has its category checked before its id.
  std::vector<std::pair<const char*, const char*>> required;  // JSON pointer, message
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RequiredCase. Without it, a failing case would be printed as the raw bytes of the struct.
void PrintTo(const RequiredCase& c, std::ostream* os) { *os << c.name; }

class RequiredFields : public ::testing::TestWithParam<RequiredCase> {};

// Runs one round per required field. For news_entry, round 0 removes type and date and expects the
// message for type; round 1 removes date alone and expects the one for date. A converter that
// checked date first would fail round 0, though it reports each single missing field correctly.
TEST_P(RequiredFields, FirstMissingInCheckOrderNamesIt) {
  const RequiredCase& c = GetParam();
  // ASSERT ends the case here if the complete record is refused, since the removals below would
  // then prove nothing. The second conversion puts the refusal into the failure output.
  ASSERT_EQ(c.convert(c.complete).front(), '{') << c.convert(c.complete);
  for (std::size_t first = 0; first < c.required.size(); ++first) {
    // Each round starts from a fresh copy, so fields before the current position are present
    // again.
    json broken = c.complete;
    for (std::size_t k = first; k < c.required.size(); ++k) {
      const json::json_pointer at(c.required[k].first);
      // The last pointer token must be an object key, and its parent must still exist. If a row
      // listed both /category and /category/slug, the first erase would drop the parent, the index
      // operator would recreate it as null, and erasing from null throws. That is why a whole
      // object or list and its parts are covered by separate rows, as with thread_detail and
      // thread_detail_category_parts, or poll and poll_answers.
      broken[at.parent_pointer()].erase(at.back());
    }
    // The streamed pointer tells which round failed, as the rounds of a row share one test name.
    EXPECT_EQ(c.convert(broken), c.required[first].second) << "removed from " << c.required[first].first;
  }
}

// Nested paths show that parts are checked in place: an answer key inside options is reported
// before a missing open flag. Pointers such as /replies/1/createdAt leave element 0 intact, so
// they prove that checking goes on past the first element. The notification row removes gameId
// while slug and name stay, and two further rows do the same for those, so each of the three is
// shown to trigger the shared message on its own. The empty body in feedback_message counts as
// present.
INSTANTIATE_TEST_SUITE_P(
    Records, RequiredFields,
    ::testing::Values(
        RequiredCase{"category",
                     with(forum_category_from_response),
                     category(),
                     {{"/slug", "Forum response is missing a category slug"},
                      {"/name", "Forum response is missing a category name"}}},
        RequiredCase{"thread_summary",
                     with(forum_thread_summary_from_response),
                     summary(),
                     {{"/id", "Forum response is missing a thread id"},
                      {"/categorySlug", "Forum response is missing the thread's category"},
                      {"/title", "Forum response is missing a thread title"},
                      {"/author", "Forum response is missing an author"},
                      {"/createdAt", "Forum response is missing the thread's creation time"},
                      {"/lastActivityAt", "Forum response is missing the thread's last activity"}}},
        RequiredCase{"thread_detail",
                     with(forum_thread_detail_from_response),
                     detail(),
                     {{"/category", "Forum response is missing the thread's category"},
                      {"/id", "Forum response is missing a thread id"},
                      {"/author", "Forum response is missing an author"},
                      {"/createdAt", "Forum response is missing the thread's creation time"},
                      {"/lastActivityAt", "Forum response is missing the thread's last activity"},
                      {"/roadmapItem/key", "Forum response is missing a roadmap key"},
                      {"/roadmapItem/title", "Forum response is missing a roadmap title"}}},
        RequiredCase{"thread_detail_category_parts",
                     with(forum_thread_detail_from_response),
                     detail(),
                     {{"/category/slug", "Forum response is missing a category slug"},
                      {"/category/name", "Forum response is missing a category name"},
                      {"/author", "Forum response is missing an author"}}},
        RequiredCase{"reply",
                     with(forum_reply_from_response),
                     reply(),
                     {{"/id", "Forum response is missing a reply id"},
                      {"/author", "Forum response is missing an author"},
                      {"/createdAt", "Forum response is missing the reply's creation time"}}},
        RequiredCase{"thread_page",
                     with(forum_thread_from_response),
                     json{{"thread", detail()}, {"replies", json::array({reply(), reply()})}},
                     {{"/thread", "Forum response is missing the thread"},
                      {"/replies/1/createdAt", "Forum response is missing the reply's creation time"}}},
        RequiredCase{"forum_me",
                     with(forum_me_from_response),
                     json{{"username", "u"}},
                     {{"/username", "Forum response is missing the username"}}},
        RequiredCase{
            "news_entry",
            with(news_entry_from_response),
            json{{"type", "POST"}, {"date", kTime}},
            {{"/type", "News entry is missing its type"}, {"/date", "News entry is missing a date"}}},
        RequiredCase{"news_post",
                     with(news_post_from_response),
                     json{{"slug", "s"}, {"title", "T"}, {"publishedAt", kTime}, {"updatedAt", kTime}},
                     {{"/slug", "News post is missing a slug"},
                      {"/title", "News post is missing a title"},
                      {"/publishedAt", "News post is missing its publication time"}}},
        RequiredCase{"linked_idea",
                     with(linked_idea_from_response),
                     json{{"threadId", 3}, {"title", "I"}},
                     {{"/threadId", "Linked idea is missing its thread"},
                      {"/title", "Linked idea is missing a title"}}},
        RequiredCase{
            "roadmap_item",
            with(roadmap_item_from_response),
            json{{"key", "k"}, {"title", "T"}, {"ideas", json::array({{{"threadId", 3}, {"title", "I"}}})}},
            {{"/key", "Roadmap item is missing a key"},
             {"/title", "Roadmap item is missing a title"},
             {"/ideas/0/title", "Linked idea is missing a title"}}},
        RequiredCase{
            "milestone",
            with(milestone_from_response),
            json{{"key", "m"}, {"title", "M"}, {"items", json::array({{{"key", "k"}, {"title", "T"}}})}},
            {{"/key", "Roadmap milestone is missing a key"},
             {"/title", "Roadmap milestone is missing a title"},
             {"/items/0/title", "Roadmap item is missing a title"}}},
        RequiredCase{"poll",
                     with(game_poll_from_response),
                     poll(),
                     {{"/key", "Poll response is missing its key"},
                      {"/question", "Poll response is missing its question"},
                      {"/kind", "Poll response is missing its kind"},
                      {"/options/0/key", "Poll response is missing an answer key"},
                      {"/open", "Poll response is missing whether it is open"},
                      {"/results/options/0/label", "Poll response is missing an answer label"},
                      {"/resultsVisibility", "Poll response is missing its results setting"}}},
        RequiredCase{"poll_answers",
                     with(game_poll_from_response),
                     poll(),
                     {{"/options", "Poll response is missing its answers"},
                      {"/open", "Poll response is missing whether it is open"}}},
        RequiredCase{"feedback",
                     with(my_feedback_from_response),
                     feedback(),
                     {{"/id", "Feedback response is missing an id"},
                      {"/gameId", "Feedback response is missing a game id"},
                      {"/gameName", "Feedback response is missing a game name"},
                      {"/status", "Feedback response is missing a status"},
                      {"/createdAt", "Feedback response is missing a creation time"},
                      {"/lastMessageAt", "Feedback response is missing the time of the last message"}}},
        RequiredCase{"feedback_message",
                     with(feedback_message_from_response),
                     json{{"id", 1}, {"body", ""}, {"createdAt", kTime}},
                     {{"/id", "Feedback message is missing an id"},
                      {"/body", "Feedback message is missing a body"},
                      {"/createdAt", "Feedback message is missing a creation time"}}},
        RequiredCase{"feedback_detail",
                     with(my_feedback_detail_from_response),
                     json{{"feedback", feedback()},
                          {"messages", json::array({{{"id", 1}, {"body", "b"}, {"createdAt", kTime}}})}},
                     {{"/feedback", "Feedback response is missing the feedback"},
                      {"/messages/0/body", "Feedback message is missing a body"}}},
        RequiredCase{"notification",
                     with(notification_from_response),
                     notification(),
                     {{"/id", "Notification response is missing its id"},
                      {"/kind", "Notification response is missing its kind"},
                      {"/gameId", "Notification response is missing its game"},
                      {"/text", "Notification response is missing its text"},
                      {"/updatedAt", "Notification response is missing its time"}}},
        RequiredCase{"notification_game_parts",
                     with(notification_from_response),
                     notification(),
                     {{"/gameSlug", "Notification response is missing its game"},
                      {"/text", "Notification response is missing its text"}}},
        RequiredCase{"notification_game_name",
                     with(notification_from_response),
                     notification(),
                     {{"/gameName", "Notification response is missing its game"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the required fields sent: every other UI field takes its default, dropped server
// keys leave no trace, and JSON null reads like a missing key.
struct DefaultCase {
  const char* name;
  std::function<std::string(const json&)> convert;
  // Besides the required fields, a row may hold explicit nulls or keys that have no place in the
  // UI record.
  json sent;
  // The complete encoded text, compared character by character. Key order and the absence of
  // whitespace count, so adding, renaming or reordering a UI field means updating the rows of that
  // record.
  const char* written;
};

// Serves the same purpose as the overload for RequiredCase: failures show the row's name instead
// of bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.name; }

class Defaults : public ::testing::TestWithParam<DefaultCase> {};

// If the converter refuses the record, its message appears as the actual value in the mismatch, so
// no separate success check is needed.
TEST_P(Defaults, FillTheUiRecord) { EXPECT_EQ(GetParam().convert(GetParam().sent), GetParam().written); }

// Some defaults differ from zero or null: kind is IDEAS, state VISIBLE, status PLANNED, a thread
// page has size 50 and a notification counts 1. Times keep their offset, and a fraction is written
// with three digits: 12:00:00.5+02:00 becomes 12:00:00.500+02:00. Poll results distinguish null,
// which stays null, from an object with null participants, which becomes participants 0 and an
// empty options list.
INSTANTIATE_TEST_SUITE_P(
    Records, Defaults,
    ::testing::Values(
        DefaultCase{
            "category", with(forum_category_from_response),
            json{{"slug", "s"}, {"name", "n"}, {"description", nullptr}, {"lastActivityAt", nullptr}},
            R"({"slug":"s","name":"n","description":"","kind":"IDEAS","threadCount":0,"lastActivityAt":null})"},
        DefaultCase{
            "summary", with(forum_thread_summary_from_response), summary(),
            R"({"id":5,"slug":"","categorySlug":"ideen","title":"T","author":{"name":"nova","team":false},)"
            R"("state":"VISIBLE","createdAt":"2026-01-02T03:04:05+00:00","lastActivityAt":"2026-01-02T03:04:05+00:00",)"
            R"("replyCount":0,"voteCount":0,"ideaStatus":null,"pinned":false,"locked":false})"},
        DefaultCase{
            "thread_page", with(forum_thread_from_response),
            json{{"thread",
                  {{"id", 7},
                   {"category", category()},
                   {"author", json::object()},
                   {"createdAt", kTime},
                   {"lastActivityAt", kTime},
                   {"roadmapItem", nullptr},
                   {"ideaStatus", nullptr}}}},
            R"({"thread":{"id":7,"slug":"","category":{"slug":"ideen","name":"Ideen","kind":"IDEAS"},)"
            R"("title":null,"body":null,"author":{"name":null,"team":false},"state":"VISIBLE",)"
            R"("createdAt":"2026-01-02T03:04:05+00:00","editedAt":null,"lastActivityAt":"2026-01-02T03:04:05+00:00",)"
            R"("replyCount":0,"voteCount":0,"ideaStatus":null,"roadmapItem":null,"pinned":false,"locked":false,)"
            R"("mine":false,"moderationReason":null},"replies":[],"page":0,"size":50,"total":0,"viewer":null})"},
        DefaultCase{
            "roadmap_item_in_detail", with(forum_thread_detail_from_response), detail(),
            R"({"id":7,"slug":"","category":{"slug":"ideen","name":"Ideen","kind":"IDEAS"},)"
            R"("title":null,"body":null,"author":{"name":"nova","team":false},"state":"VISIBLE",)"
            R"("createdAt":"2026-01-02T03:04:05+00:00","editedAt":null,"lastActivityAt":"2026-01-02T03:04:05+00:00",)"
            R"("replyCount":0,"voteCount":0,"ideaStatus":null,"roadmapItem":{"key":"k","title":"R","status":"PLANNED"},)"
            R"("pinned":false,"locked":false,"mine":false,"moderationReason":null})"},
        DefaultCase{
            "reply", with(forum_reply_from_response),
            json{{"id", 9}, {"author", {{"name", nullptr}}}, {"createdAt", kTime}},
            R"({"id":9,"author":{"name":null,"team":false},"body":null,"state":"VISIBLE",)"
            R"("createdAt":"2026-01-02T03:04:05+00:00","editedAt":null,"mine":false,"moderationReason":null})"},
        DefaultCase{
            "forum_me", with(forum_me_from_response),
            json{{"username", "u"}, {"reason", nullptr}, {"blockedUntil", "2026-05-01T12:00:00.5+02:00"}},
            R"({"username":"u","team":false,"canWrite":false,"reason":null,)"
            R"("blockedUntil":"2026-05-01T12:00:00.500+02:00","hasPosted":false})"},
        DefaultCase{
            "news_entry", with(news_entry_from_response),
            json{{"type", "RELEASE"}, {"date", kTime}, {"title", nullptr}},
            R"({"type":"RELEASE","slug":null,"title":null,"summary":null,"versionName":null,"platforms":[],)"
            R"("releaseNotes":null,"date":"2026-01-02T03:04:05+00:00"})"},
        DefaultCase{"news_post", with(news_post_from_response),
                    json{{"slug", "s"}, {"title", "T"}, {"publishedAt", "2026-01-02T03:04:05+05:30"}},
                    R"({"slug":"s","title":"T","summary":"","body":"","versionName":null,"platforms":[],)"
                    R"("releaseNotes":null,"publishedAt":"2026-01-02T03:04:05+05:30","updatedAt":null})"},
        DefaultCase{
            "milestone", with(milestone_from_response), json{{"key", "m"}, {"title", "M"}},
            R"({"key":"m","title":"M","target":null,"description":null,"status":"PLANNED","versionName":null,"items":[]})"},
        DefaultCase{"linked_idea", with(linked_idea_from_response), json{{"threadId", 3}, {"title", "I"}},
                    R"({"threadId":3,"slug":"","title":"I","voteCount":0})"},
        DefaultCase{
            "poll", with(game_poll_from_response),
            json{{"key", "p"},
                 {"question", "Q"},
                 {"kind", "MULTIPLE"},
                 {"options", json::array()},
                 {"open", false},
                 {"opensAt", nullptr},
                 {"results", {{"participants", nullptr}}},
                 {"resultsVisibility", "AFTER_CLOSE"}},
            R"({"key":"p","question":"Q","description":null,"kind":"MULTIPLE","options":[],"allowComment":false,)"
            R"("opensAt":null,"closesAt":null,"open":false,"trigger":null,"answered":false,"dismissed":false,)"
            R"("results":{"participants":0,"options":[]},"resultsVisibility":"AFTER_CLOSE"})"},
        DefaultCase{
            "poll_results_null", with(game_poll_from_response),
            json{{"key", "p"},
                 {"question", "Q"},
                 {"kind", "SINGLE"},
                 {"options", json::array()},
                 {"open", true},
                 {"results", nullptr},
                 {"resultsVisibility", "HIDDEN"}},
            R"({"key":"p","question":"Q","description":null,"kind":"SINGLE","options":[],"allowComment":false,)"
            R"("opensAt":null,"closesAt":null,"open":true,"trigger":null,"answered":false,"dismissed":false,)"
            R"("results":null,"resultsVisibility":"HIDDEN"})"},
        DefaultCase{"feedback", with(my_feedback_from_response),
                    [] {
                      json f = feedback();
                      // This key has no counterpart in the expected text, so the row fails if it
                      // ever reaches the UI record.
                      f["operatingSystem"] = "linux";
                      // An explicit null on an optional field must not make the record unreadable;
                      // it is written as null, as if it had not been sent.
                      f["versionName"] = nullptr;
                      return f;
                    }(),
                    R"({"id":1,"gameId":2,"gameName":"G","versionName":null,"source":"GAME","status":"NEW",)"
                    R"("createdAt":"2026-01-02T03:04:05+00:00","lastMessageAt":"2026-01-02T03:04:05+00:00",)"
                    R"("comment":null,"hasBundle":false,"messageCount":0,"unreadReplies":0})"},
        DefaultCase{
            "feedback_message", with(feedback_message_from_response),
            json{{"id", 1}, {"body", ""}, {"createdAt", kTime}},
            R"({"id":1,"team":false,"authorName":null,"body":"","createdAt":"2026-01-02T03:04:05+00:00"})"},
        DefaultCase{
            "feedback_detail_without_messages", with(my_feedback_detail_from_response),
            json{{"feedback", feedback()}},
            R"({"feedback":{"id":1,"gameId":2,"gameName":"G","versionName":null,"source":"GAME","status":"NEW",)"
            R"("createdAt":"2026-01-02T03:04:05+00:00","lastMessageAt":"2026-01-02T03:04:05+00:00",)"
            R"("comment":null,"hasBundle":false,"messageCount":0,"unreadReplies":0},"messages":[]})"},
        DefaultCase{
            "notification", with(notification_from_response),
            [] {
              json n = notification();
              n["subjectId"] = nullptr;
              // The next four keys are absent from the expected text. The createdAt value equals
              // updatedAt, so it is the missing key, not a different time, that shows it was
              // dropped.
              n["subjectTitle"] = "x";
              n["actorName"] = "y";
              n["detail"] = "z";
              n["createdAt"] = kTime;
              return n;
            }(),
            R"({"id":1,"kind":"POLL","gameId":2,"gameSlug":"g","gameName":"G","text":"t","subjectId":null,)"
            R"("subjectKey":null,"count":1,"path":null,"read":false,"updatedAt":"2026-01-02T03:04:05+00:00"})"},
        DefaultCase{
            "notification_count_zero_kept", with(notification_from_response),
            [] {
              json n = notification();
              // A missing count becomes 1, as the row before shows. Zero must survive as sent,
              // which would break if the conversion treated 0 as not set.
              n["count"] = 0;
              // The counterpart to the null subjectId in the previous row: a number that is sent
              // is passed on unchanged.
              n["subjectId"] = 41;
              return n;
            }(),
            R"({"id":1,"kind":"POLL","gameId":2,"gameSlug":"g","gameName":"G","text":"t","subjectId":41,)"
            R"("subjectKey":null,"count":0,"path":null,"read":false,"updatedAt":"2026-01-02T03:04:05+00:00"})"}),
    [](const auto& info) { return std::string(info.param.name); });

// The table's tests run under the suite name Records/Defaults, so this plain test in Defaults
// doesn't mix two fixture classes in one suite.
TEST(Defaults, PresentViewerFillsFalseAndKeepsPageNumbers) {
  // An empty viewer object differs from an absent one, which the thread_page row expects as null.
  // The numbers 3, 10 and 4 are chosen apart from the defaults 0, 50 and 0, so a value that was
  // ignored would show.
  const std::string written = with(forum_thread_from_response)(
      json{{"thread", detail()}, {"viewer", json::object()}, {"page", 3}, {"size", 10}, {"total", 4}});
  // Searches for the tail alone, as the thread part is compared in full by the table. The last
  // brace closes the whole page, so viewer has to be the final key.
  EXPECT_NE(
      written.find(R"("replies":[],"page":3,"size":10,"total":4,)"
                   R"("viewer":{"canReply":false,"cannotReplyReason":null,"canVote":false,"voted":false}})"),
      std::string::npos)
      << written;
}

// Pages and lists: nothing partial, the first failing element decides, later lists are not
// looked at, and values the answer lacks come from the request.
TEST(Lists, FirstFailingElementDecidesAndNothingPartialIsKept) {
  // Passes page 0 and size 20 as the requested values. The checks inside these helper lambdas are
  // EXPECT because ASSERT returns without a value, which doesn't compile in a lambda that returns
  // a string.
  auto notifications = [](json entries) {
    auto page = api::json::read_record<NotificationPageResponse>(json{{"entries", entries}}.dump());
    EXPECT_TRUE(page.has_value());
    auto view = notification_page_from_response(std::move(*page), 0, 20);
    return view ? app::encode_json(std::move(*view)) : view.error().message;
  };
  json no_text = notification();
  no_text.erase("text");
  json no_kind = notification();
  no_kind.erase("kind");
  // Two good entries come before the broken one, and the result is still the bare message, not a
  // page with two entries.
  EXPECT_EQ(notifications(json::array({notification(), notification(), no_text})),
            "Notification response is missing its text");
  // Entries 1 and 2 both fail, for different reasons. The message belongs to entry 1, so
  // conversion goes in list order and a later failure doesn't replace an earlier one.
  EXPECT_EQ(notifications(json::array({notification(), no_kind, no_text})),
            "Notification response is missing its kind");
  // An empty list is a success. Page and size come from the arguments, while unread and total have
  // no requested value to fall back on and become 0.
  EXPECT_EQ(notifications(json::array()), R"({"entries":[],"unread":0,"page":0,"size":20,"total":0})");

  auto roadmap = [](json value) {
    auto r = api::json::read_record<RoadmapResponse>(value.dump());
    EXPECT_TRUE(r.has_value());
    auto view = roadmap_from_response(std::move(*r));
    return view ? app::encode_json(std::move(*view)) : view.error().message;
  };
  const json idea_without_title = {{"threadId", 1}};
  // The fault sits three levels down, in the first idea of the second item, behind an item that
  // converts. Its message has to travel up through item and milestone unchanged.
  const json milestone = {
      {"key", "m"},
      {"title", "M"},
      {"items", json::array({{{"key", "a"}, {"title", "A"}},
                             {{"key", "b"}, {"title", "B"}, {"ideas", json::array({idea_without_title})}}})}};
  // Both lists are broken, but with different messages. Getting the idea's message shows that
  // milestones are converted first and that their failure ends the work.
  EXPECT_EQ(roadmap(json{{"milestones", json::array({milestone})}, {"later", json::array({{{"key", "x"}}})}}),
            "Linked idea is missing a title");
  // The same later list without milestones: it does fail by itself, so the previous result is due
  // to order and not to a list that goes unchecked.
  EXPECT_EQ(roadmap(json{{"later", json::array({{{"key", "x"}}})}}), "Roadmap item is missing a title");
  // Both lists and the update time are optional, so an empty object converts.
  EXPECT_EQ(roadmap(json::object()), R"({"milestones":[],"later":[],"updatedAt":null})");

  auto overview = [](json value) {
    auto r = api::json::read_record<ForumOverviewResponse>(value.dump());
    EXPECT_TRUE(r.has_value());
    auto view = forum_overview_from_response(std::move(*r));
    return view ? app::encode_json(std::move(*view)) : view.error().message;
  };
  json summary_without_title = summary();
  summary_without_title.erase("title");
  // The second category has no name and the thread in latest has no title. The category's message
  // wins, so categories are converted before latest.
  EXPECT_EQ(overview(json{{"categories", json::array({category(), {{"slug", "x"}}})},
                          {"latest", json::array({summary_without_title})}}),
            "Forum response is missing a category name");
  EXPECT_EQ(overview(json::object()), R"({"categories":[],"latest":[]})");
}

TEST(Lists, PagesTakeTheRequestedValuesTheAnswerLacks) {
  // A null list reads as an empty one and doesn't make the page unreadable.
  auto news = api::json::read_record<NewsPageResponse>(R"({"entries":null})");
  ASSERT_TRUE(news.has_value());
  // Page 2 and size 25 are what the caller asked for; the answer has neither, so they must
  // reappear in the output.
  auto news_view = news_page_from_response(std::move(*news), 2, 25);
  ASSERT_TRUE(news_view.has_value());
  EXPECT_EQ(app::encode_json(std::move(*news_view)), R"({"entries":[],"page":2,"size":25,"total":0})");

  auto page = api::json::read_record<ForumThreadPageResponse>(json{{"category", category()}}.dump());
  ASSERT_TRUE(page.has_value());
  // Sort is handed over with the page numbers and comes back as "votes", since the answer names no
  // order of its own.
  auto page_view = forum_thread_page_from_response(std::move(*page), "votes", 2, 25);
  ASSERT_TRUE(page_view.has_value());
  // Here the category is written in full, with description, threadCount and lastActivityAt. The
  // category inside a thread detail has just slug, name and kind, so the two expected texts can't
  // be swapped.
  EXPECT_EQ(app::encode_json(std::move(*page_view)),
            R"({"category":{"slug":"ideen","name":"Ideen","description":"","kind":"IDEAS","threadCount":0,)"
            R"("lastActivityAt":null},"threads":[],"sort":"votes","page":2,"size":25,"total":0})");

  // The threads list is valid, so the refusal below can come from the category alone: good threads
  // don't rescue a page without one.
  auto missing_category =
      api::json::read_record<ForumThreadPageResponse>(json{{"threads", json::array({summary()})}}.dump());
  ASSERT_TRUE(missing_category.has_value());
  auto refused = forum_thread_page_from_response(std::move(*missing_category), "new", 0, 20);
  // Must hold before error() is read, so a page that converts by mistake ends the test here.
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message, "Forum response is missing the category");
}

// The result is encoded directly, without a success check: this conversion has no required fields
// and a fallback for both values.
TEST(Lists, VoteTakesTheRequestedVoteWhenTheAnswerHasNone) {
  // The count isn't adjusted to the requested vote: with an empty answer, voted is true while
  // voteCount stays 0.
  EXPECT_EQ(app::encode_json(vote_from_response({}, true)), R"({"voteCount":0,"voted":true})");
  EXPECT_EQ(app::encode_json(vote_from_response({}, false)), R"({"voteCount":0,"voted":false})");
  // The answer says true and the request said false; the answer wins. The argument is a fallback,
  // not an override.
  EXPECT_EQ(app::encode_json(vote_from_response({.vote_count = 4, .voted = true}, false)),
            R"({"voteCount":4,"voted":true})");
}

}  // namespace
}  // namespace quorvel::community

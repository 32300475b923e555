// Every record in object and array form: shortest arrays, null against absent, number
// ranges, enum names and nested failures.
#include <gtest/gtest.h>

#include "api/records/feedback.hpp"
#include "api/records/forum.hpp"
#include "api/records/games.hpp"
#include "api/records/news.hpp"
#include "api/records/notifications.hpp"
#include "api/records/polls.hpp"
#include "api/records/readers.hpp"
#include "api/records/roadmap.hpp"

namespace quorvel::api::records {
namespace {

// "ok" or the reader's message (without position).
template <class R>
std::string read_message(std::string_view text) {
  // The decoded record is dropped here, so rows built on this helper check acceptance and error
  // wording, not field values. The position is left out of the message, which lets a row change
  // its text without recounting columns.
  auto r = json::read_record<R>(text);
  return r ? "ok" : r.error().message;
}

// One table row. The reader is held as a plain function pointer with the same signature for every
// R, which is what lets rows for different record types sit in one array.
struct Case {
  // Points at the string literal that ROW makes from the type name, so it needs no owner.
  const char* record;
  std::string (*read)(std::string_view);
  // Owned rather than a view, because many rows build their text at run time from prefix() or by
  // joining kDt into a literal, and those temporaries are gone once the row is built.
  std::string text;
  std::string expected;
};

// R is used twice: as text for failure output and as the template argument of read_message. A
// macro argument may hold commas inside quotes or parentheses, as the raw strings and
// prefix(kGame, 6) do. A bare comma anywhere else would split the argument and stop the row
// compiling.
#define ROW(R, text, expected) \
  Case { #R, &read_message<R>, text, expected }

// The elements of each record's array form, in declaration order.
constexpr const char* kDt = "\"2024-05-01T12:00:00Z\"";

// Joins the first n elements with commas and wraps them in brackets, so prefix(kGame, 2) gives
// [1,"n"] and n = 0 gives []. The index is not checked, so n must not be larger than the number of
// elements.
std::string prefix(std::vector<std::string> elements, size_t n) {
  std::string out = "[";
  for (size_t i = 0; i < n; ++i) out += (i ? "," : "") + elements[i];
  return out + "]";
}
// The whole array, which is the longest form a record accepts. Tests take shorter forms from the
// same vector with prefix().
std::string full(const std::vector<std::string>& e) { return prefix(e, e.size()); }

// Counting from 0, positions 4 and 5 may be missing but 6 may not. That is why cutting the array
// to 4 elements and cutting it to 6 both report length 6.
const std::vector<std::string> kGame = {"1", "\"n\"", "\"s\"", "\"c\"", "null", "null", "true"};
// Position 10 may be missing and position 11 may not, so an array cut to 10 elements is reported
// as length 11.
const std::vector<std::string> kVersion = {"1",     "2",        "\"gs\"", "\"n\"", "\"s\"", "\"p\"",
                                           "\"e\"", "\"live\"", "\"os\"", "\"a\"", "null",  kDt};
// Three cuts matter here. Positions 3 and 4, position 12 and position 17 may be missing. Position
// 13 also holds null but is required: a null value says nothing about whether the position itself
// may be left out.
const std::vector<std::string> kDetail = {"1",           "\"s\"", "{}",   "null",  "null", "{}",
                                          "\"VISIBLE\"", kDt,     "null", kDt,     "1",    "2",
                                          "null",        "null",  "true", "false", "true", "null"};
// Positions 2 and 7 may be missing. Position 7 is the last one, so 7 of the 8 elements still read
// as a complete record.
const std::vector<std::string> kReply = {"1", "{}", "null", "\"HIDDEN\"", kDt, "null", "true", "null"};
// Position 10 may be missing and position 11 may not, so 10 elements are reported as length 11.
const std::vector<std::string> kSummary = {"1", "\"s\"", "\"c\"", "\"t\"", "{}",   "\"VISIBLE\"", kDt,
                                           kDt, "1",     "2",     "null",  "true", "false"};
// Positions 6 to 10 may be missing as a run, so an array that stops after 6 elements is reported
// at position 11, the next required one. Position 15, the last, is required too, so 15 elements
// still fail.
const std::vector<std::string> kNotification = {"1",    "\"POLL\"", "2",    "\"g\"", "\"G\"", "\"t\"",
                                                "null", "null",     "null", "null",  "null",  "3",
                                                "null", "false",    kDt,    kDt};
// Positions 3 and 4 may be missing; the row with three elements therefore reports length 5.
const std::vector<std::string> kFeedback = {"1", "2", "\"G\"", "null", "null", "\"GAME\"", "\"NEW\"",
                                            kDt, kDt, "null",  "true", "3",    "4"};
// Position 2 may be missing and position 3 may not, so a row with just the first two elements
// reports length 3.
const std::vector<std::string> kPoll = {"\"k\"", "\"q\"", "null", "\"SINGLE\"", "[]",
                                        "true",  "null",  "null", "true",       "null",
                                        "false", "false", "null", "\"HIDDEN\""};

// Builds the message for an array that ends too early. k is the index of the first required
// position that was not supplied, which can be larger than the number of elements given, and n is
// the record's full element count. With n = 1 the noun is singular, so length(0,
// "UserPlaytimeResponse", 1) ends in "with 1 element".
std::string length(size_t k, const char* record, size_t n) {
  return "invalid length " + std::to_string(k) + ", expected struct " + record + " with " +
         std::to_string(n) + (n == 1 ? " element" : " elements");
}

// Feeds arrays cut at chosen points to the readers. When the input runs out, a position that may
// be missing is passed over and the first required one is reported: three elements of kDetail pass
// over 3 and 4 and give "invalid length 5". Where the trailing positions may all be missing, the
// short array is accepted, as with [[],[]] for the three-element RoadmapResponse. An array that is
// too long fails differently, with "trailing characters".
TEST(RecordArrays, ShortestArraysAndTheFirstMissingRequiredPosition) {
  // A null element and a missing element are not the same. LaunchAuthorizationResponse accepts
  // ["u",null] but rejects ["u"], because null still fills the position. When a record gains,
  // loses or moves a field, both the index and the element count in its rows have to follow, along
  // with its sample vector above.
  const Case cases[] = {
      ROW(GameResponse, full(kGame), "ok"),
      ROW(GameResponse, prefix(kGame, 6), length(6, "GameResponse", 7)),
      ROW(GameResponse, prefix(kGame, 4), length(6, "GameResponse", 7)),
      ROW(GameVersionResponse, full(kVersion), "ok"),
      ROW(GameVersionResponse, prefix(kVersion, 10), length(11, "GameVersionResponse", 12)),
      ROW(ManifestEntry, R"(["a","b",3])", "ok"),
      ROW(ManifestEntry, R"(["a","b"])", length(2, "ManifestEntry", 3)),
      ROW(LaunchAuthorizationResponse, R"(["u",null])", "ok"),
      ROW(LaunchAuthorizationResponse, R"(["u"])", length(1, "LaunchAuthorizationResponse", 2)),
      ROW(CurrentUserResponse, R"(["e","u",["r"]])", "ok"),
      ROW(CurrentUserResponse, R"(["e","u"])", length(2, "CurrentUserResponse", 3)),
      ROW(UserPlaytimeResponse, R"([[]])", "ok"),
      ROW(UserPlaytimeResponse, R"([])", length(0, "UserPlaytimeResponse", 1)),
      ROW(GamePlaytime, R"([1,"g",5])", "ok"),
      ROW(StartPlaySessionResponse, R"([1,null,"t"])", "ok"),
      ROW(HeartbeatResponse, R"([1,null])", length(2, "HeartbeatResponse", 3)),
      ROW(StopPlaySessionResponse, R"([1,null,5])", "ok"),
      ROW(ForumThreadDetailResponse, full(kDetail), "ok"),
      ROW(ForumThreadDetailResponse, prefix(kDetail, 17), "ok"),
      ROW(ForumThreadDetailResponse, prefix(kDetail, 16), length(16, "ForumThreadDetailResponse", 18)),
      ROW(ForumThreadDetailResponse, prefix(kDetail, 12), length(13, "ForumThreadDetailResponse", 18)),
      ROW(ForumThreadDetailResponse, prefix(kDetail, 3), length(5, "ForumThreadDetailResponse", 18)),
      ROW(ForumReplyResponse, prefix(kReply, 7), "ok"),
      ROW(ForumReplyResponse, prefix(kReply, 2), length(3, "ForumReplyResponse", 8)),
      ROW(ForumThreadSummaryResponse, full(kSummary), "ok"),
      ROW(ForumThreadSummaryResponse, prefix(kSummary, 10), length(11, "ForumThreadSummaryResponse", 13)),
      ROW(ForumThreadResponse, R"([null,[],1,2,3,null])", "ok"),
      ROW(ForumThreadResponse, R"([null,[],1,2,3])", length(5, "ForumThreadResponse", 6)),
      ROW(ForumThreadPageResponse, R"([null,[],"top",1,2,3])", "ok"),
      ROW(ForumThreadPageResponse, R"([null,[],"top",1,2])", length(5, "ForumThreadPageResponse", 6)),
      ROW(ForumOverviewResponse, R"([[],[]])", "ok"),
      ROW(ForumOverviewResponse, R"([[]])", length(1, "ForumOverviewResponse", 2)),
      ROW(ForumCategoryResponse, R"(["s","n","d","IDEAS",4])", "ok"),
      ROW(ForumCategoryResponse, R"(["s","n","d","IDEAS"])", length(4, "ForumCategoryResponse", 6)),
      ROW(ForumMeResponse, R"(["u",false,true,null,null,false])", "ok"),
      ROW(ForumMeResponse, R"(["u",false,true,null,null])", length(5, "ForumMeResponse", 6)),
      ROW(ForumMeResponse, R"(["u",false,true])", length(5, "ForumMeResponse", 6)),
      ROW(ForumAuthorResponse, R"([null,true])", "ok"),
      ROW(ForumAuthorResponse, R"([])", length(1, "ForumAuthorResponse", 2)),
      ROW(ForumViewerResponse, R"([true,null,true,false])", "ok"),
      ROW(ForumViewerResponse, R"([true,null,true])", length(3, "ForumViewerResponse", 4)),
      ROW(ForumCategoryRef, R"(["s","n","DISCUSSION"])", "ok"),
      ROW(ForumCategoryRef, R"(["s","n"])", length(2, "ForumCategoryRef", 3)),
      ROW(VoteResponse, R"([5,true])", "ok"),
      ROW(VoteResponse, R"([5])", length(1, "VoteResponse", 2)),
      ROW(VoteResponse, R"([5,true,1])", "trailing characters"),
      ROW(NewsPageResponse, R"([[],1,2,3])", "ok"),
      ROW(NewsPageResponse, R"([[],1,2])", length(3, "NewsPageResponse", 4)),
      ROW(NewsPostResponse, std::string(R"(["s","t","u","b",null,["w"],null,)") + kDt + "," + kDt + "]",
          "ok"),
      ROW(NewsPostResponse, R"(["s","t","u","b"])", length(5, "NewsPostResponse", 9)),
      ROW(NewsEntryResponse, std::string(R"(["POST",null,null,null,null,[],null,)") + kDt + "]", "ok"),
      ROW(NewsEntryResponse, R"(["POST"])", length(5, "NewsEntryResponse", 8)),
      ROW(RoadmapResponse, R"([[],[]])", "ok"),
      ROW(RoadmapResponse, R"([[]])", length(1, "RoadmapResponse", 3)),
      ROW(MilestoneResponse, R"(["k","t",null,null,"DONE",null,[]])", "ok"),
      ROW(MilestoneResponse, R"(["k","t",null,null,"DONE",null])", length(6, "MilestoneResponse", 7)),
      ROW(MilestoneResponse, R"(["k","t"])", length(4, "MilestoneResponse", 7)),
      ROW(ItemResponse, R"(["k","t",null,"PLANNED",[]])", "ok"),
      ROW(ItemResponse, R"(["k","t"])", length(3, "ItemResponse", 5)),
      ROW(LinkedIdea, R"([1,"s","t",2])", "ok"),
      ROW(LinkedIdea, R"([1,"s","t"])", length(3, "LinkedIdea", 4)),
      ROW(LinkedRoadmapItem, R"(["k","t","DROPPED"])", "ok"),
      ROW(LinkedRoadmapItem, R"(["k","t"])", length(2, "LinkedRoadmapItem", 3)),
      ROW(GamePollResponse, full(kPoll), "ok"),
      ROW(GamePollResponse, R"(["k","q"])", length(3, "GamePollResponse", 14)),
      ROW(PollOptionDefinition, R"(["k","l"])", "ok"),
      ROW(GamePollResults, R"([1])", length(1, "GamePollResults", 2)),
      ROW(PollOptionVotes, R"(["k","l",3])", "ok"),
      ROW(MyFeedbackResponse, full(kFeedback), "ok"),
      ROW(MyFeedbackResponse, R"([1,2,"G"])", length(5, "MyFeedbackResponse", 13)),
      ROW(MyFeedbackDetailResponse, R"([null,[]])", "ok"),
      ROW(FeedbackMessageResponse, R"([1,true])", length(3, "FeedbackMessageResponse", 5)),
      ROW(FeedbackMessageResponse, std::string(R"([1,true,null,"b",)") + kDt + "]", "ok"),
      ROW(FeedbackCreatedResponse, R"([7])", "ok"),
      ROW(FeedbackCreatedResponse, R"([])", length(0, "FeedbackCreatedResponse", 1)),
      ROW(NotificationResponse, full(kNotification), "ok"),
      ROW(NotificationResponse, prefix(kNotification, 15), length(15, "NotificationResponse", 16)),
      ROW(NotificationResponse, prefix(kNotification, 6), length(11, "NotificationResponse", 16)),
      ROW(NotificationPageResponse, R"([[],1,2,3,4])", "ok"),
      ROW(NotificationPageResponse, R"([[],1,2,3])", length(4, "NotificationPageResponse", 5)),
      ROW(UnreadNotificationsResponse, R"([3])", "ok"),
      ROW(UnreadNotificationsResponse, R"([])", length(0, "UnreadNotificationsResponse", 1)),
  };
  // EXPECT_EQ lets the remaining rows run after a mismatch. The record name and text are printed
  // because many rows share the expected value "ok", which would not identify the failing one.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.record << " " << c.text;
}

// Covers the object form, where keys may be left out: {} is a valid GameResponse. Unknown keys are
// skipped with whatever they hold, even when repeated, but a known key given twice is an error,
// including when its first value was null. The expected strings pin the exact wording, backquotes
// included, so rewording a reader message breaks rows here.
TEST(RecordObjects, TypesRangesDuplicatesAndEnums) {
  // The bad status sits in the second item of the first milestone, after an item whose nested idea
  // reads without error. The failure has to pass up through two lists and two records, and it
  // arrives with its message unchanged and no path added.
  const std::string deep_roadmap =
      std::string(R"({"milestones":[{"items":[{"ideas":[{"voteCount":1}]},)") + R"({"status":"SOON"}]}]})";
  // The number rows sit on the edges of the field types. 2147483647 is the largest i32 and
  // 2147483648 is one too many, so a field that accepts the latter is wider than i32;
  // 9223372036854775808 is likewise one past i64. The widths differ between records with similar
  // keys: voteCount in LinkedIdea is tested at the i32 limit while its threadId goes beyond it.
  // 1.0 is refused for an integer field although its value is whole, and "3" is refused because
  // strings are not converted. Null is fine as a field value but not as a list element.
  const Case cases[] = {
      ROW(GameResponse, "{}", "ok"),
      ROW(GameResponse, R"({"Name":"x","extra":{"a":[1,{"b":null}]},"extra":2})", "ok"),
      ROW(GameResponse, "null", "invalid type: null, expected struct GameResponse"),
      ROW(GameResponse, R"("x")", "invalid type: string \"x\", expected struct GameResponse"),
      ROW(GamePlaytime, R"({"gameId":1,"gameId":1})", "duplicate field `gameId`"),
      ROW(VoteResponse, R"({"voteCount":null,"voteCount":1})", "duplicate field `voteCount`"),
      ROW(HeartbeatResponse, R"({"durationInSeconds":2147483647})", "ok"),
      ROW(HeartbeatResponse, R"({"durationInSeconds":-2147483648})", "ok"),
      ROW(HeartbeatResponse, R"({"durationInSeconds":2147483648})",
          "invalid value: integer `2147483648`, expected i32"),
      ROW(StartPlaySessionResponse, R"({"sessionId":-9223372036854775808})", "ok"),
      ROW(StartPlaySessionResponse, R"({"sessionId":9223372036854775808})",
          "invalid value: integer `9223372036854775808`, expected i64"),
      ROW(StartPlaySessionResponse, R"({"sessionId":1.0})",
          "invalid type: floating point `1.0`, expected i64"),
      ROW(ManifestEntry, R"({"size":"3"})", "invalid type: string \"3\", expected i64"),
      ROW(ManifestEntry, R"({"size":null})", "ok"),
      ROW(ForumThreadSummaryResponse, R"({"replyCount":2147483648})",
          "invalid value: integer `2147483648`, expected i32"),
      ROW(ForumThreadPageResponse, R"({"total":2147483648})", "ok"),
      ROW(ForumCategoryResponse, R"({"threadCount":2147483648})", "ok"),
      ROW(MyFeedbackResponse, R"({"unreadReplies":2147483648,"messageCount":2147483648})", "ok"),
      ROW(MyFeedbackResponse, R"({"messageCount":9223372036854775808})",
          "invalid value: integer `9223372036854775808`, expected i64"),
      ROW(LinkedIdea, R"({"threadId":2147483648,"voteCount":2147483647})", "ok"),
      ROW(PollOptionVotes, R"({"votes":2147483648})", "invalid value: integer `2147483648`, expected i32"),
      ROW(GamePollResults, R"({"participants":2147483648})", "ok"),
      ROW(NotificationResponse, R"({"count":2147483648})",
          "invalid value: integer `2147483648`, expected i32"),
      ROW(NotificationPageResponse, R"({"unread":2147483648,"total":2147483648})", "ok"),
      ROW(NewsPageResponse, R"({"page":2147483648})", "invalid value: integer `2147483648`, expected i32"),
      ROW(UserPlaytimeResponse, R"({"games":[null]})", "invalid type: null, expected struct GamePlaytime"),
      ROW(ForumOverviewResponse, R"({"categories":[null]})",
          "invalid type: null, expected struct ForumCategoryResponse"),
      ROW(ForumThreadResponse, R"({"replies":[{"id":1},null]})",
          "invalid type: null, expected struct ForumReplyResponse"),
      ROW(ItemResponse, R"({"key":null,"key":"k"})", "duplicate field `key`"),
      ROW(PollOptionDefinition, R"({"label":"a","label":"b"})", "duplicate field `label`"),
      ROW(FeedbackCreatedResponse, R"({"id":1,"id":2})", "duplicate field `id`"),
      // Enums: exact upper-case names, as a string or a one-key object holding null.
      ROW(ForumThreadSummaryResponse, R"({"ideaStatus":{"OPEN":null},"state":"REMOVED"})", "ok"),
      ROW(ForumThreadSummaryResponse, R"({"ideaStatus":"open"})",
          "unknown variant `open`, expected one of `OPEN`, `UNDER_REVIEW`, `PLANNED`, `DONE`, "
          "`DECLINED`"),
      ROW(ForumReplyResponse, R"({"state":"DONE"})",
          "unknown variant `DONE`, expected one of `VISIBLE`, `HIDDEN`, `DELETED`, `REMOVED`"),
      ROW(LinkedRoadmapItem, R"({"status":"DONE"})", "ok"),
      ROW(MyFeedbackResponse, R"({"status":"DONE","source":"WEB"})", "ok"),
      ROW(MyFeedbackResponse, R"({"source":"MAIL"})",
          "unknown variant `MAIL`, expected one of `GAME`, `LAUNCHER`, `WEB`"),
      ROW(ForumCategoryRef, R"({"kind":"OTHER"})",
          "unknown variant `OTHER`, expected `IDEAS` or `DISCUSSION`"),
      ROW(NewsEntryResponse, R"({"type":"ANNOUNCEMENT"})",
          "unknown variant `ANNOUNCEMENT`, expected `POST` or `RELEASE`"),
      ROW(GamePollResponse, R"({"kind":"ANY"})", "unknown variant `ANY`, expected `SINGLE` or `MULTIPLE`"),
      ROW(GamePollResponse, R"({"resultsVisibility":"NEVER"})",
          "unknown variant `NEVER`, expected one of `AFTER_ANSWER`, `AFTER_CLOSE`, `HIDDEN`"),
      ROW(NotificationResponse, R"({"kind":{"POLL":null}})", "ok"),
      ROW(NotificationResponse, R"({"kind":{"POLL":1}})", "invalid type: integer `1`, expected unit"),
      ROW(NotificationResponse, R"({"kind":{"POLL":null,"RELEASE":null}})", "expected value"),
      ROW(NotificationResponse, R"({"kind":5})", "expected value"),
      ROW(NotificationResponse, R"({"kind":"MENTION"})",
          "unknown variant `MENTION`, expected one of `FEEDBACK_REPLY`, `FEEDBACK_DONE`, "
          "`FORUM_REPLY`, "
          "`IDEA_STATUS`, `NEWS_POST`, `RELEASE`, `POLL`"),
      ROW(RoadmapResponse, deep_roadmap,
          "unknown variant `SOON`, expected one of `PLANNED`, `IN_PROGRESS`, `DONE`, `DROPPED`"),
      ROW(ForumThreadResponse, R"({"thread":{"category":{"kind":"X"}}})",
          "unknown variant `X`, expected `IDEAS` or `DISCUSSION`"),
  };
  // The enum rows depend on two wordings: two variants are listed as "expected `A` or `B`", longer
  // lists as "expected one of". The accepted names belong to the field's own enum, so DONE is
  // valid as a roadmap or feedback status but unknown as a reply state.
  for (const auto& c : cases) EXPECT_EQ(c.read(c.text), c.expected) << c.record << " " << c.text;
}

// Two kinds of field are told apart here. A three-state field answers is_null() or is_absent(), so
// the caller can see whether the server sent null or left the key out. A plain optional field has
// no value in either case. Changing a field from one kind to the other loses or adds that
// distinction for its callers.
TEST(RecordObjects, NullableFieldsKeepNullApartFromAbsent) {
  // tagline was sent as null and description was not sent, and the two stay distinct. name was
  // also sent as null, but being a plain optional it just ends up without a value.
  auto game = json::read_record<GameResponse>(R"({"tagline":null,"name":null})").value();
  EXPECT_TRUE(game.tagline.is_null());
  EXPECT_TRUE(game.description.is_absent());
  EXPECT_FALSE(game.name.has_value());

  // roadmapItem is sent as null like the other keys, yet it is a plain optional, so it is checked
  // with has_value() while its neighbours use is_null().
  auto detail = json::read_record<ForumThreadDetailResponse>(
                    R"({"title":null,"ideaStatus":null,"roadmapItem":null,"editedAt":null})")
                    .value();
  EXPECT_TRUE(detail.title.is_null());
  EXPECT_TRUE(detail.idea_status.is_null());
  EXPECT_TRUE(detail.edited_at.is_null());
  EXPECT_TRUE(detail.body.is_absent());
  EXPECT_FALSE(detail.roadmap_item.has_value());
  // The same JSON key can map to different kinds of field: title is a plain optional in the
  // summary but three-state in the detail record above, while ideaStatus is three-state in both.
  auto summary = json::read_record<ForumThreadSummaryResponse>(R"({"title":null,"ideaStatus":null})").value();
  EXPECT_FALSE(summary.title.has_value());
  EXPECT_TRUE(summary.idea_status.is_null());

  // subjectId and path keep their null, and detail, which was not sent, reads as absent. text and
  // count were sent as null and simply have no value.
  auto n =
      json::read_record<NotificationResponse>(R"({"subjectId":null,"path":null,"text":null,"count":null})")
          .value();
  EXPECT_TRUE(n.subject_id.is_null());
  EXPECT_TRUE(n.path.is_null());
  EXPECT_TRUE(n.detail.is_absent());
  EXPECT_FALSE(n.text.has_value());
  EXPECT_FALSE(n.count.has_value());

  // An empty list is a value. "later":[] gives a list with no elements, while "milestones":null
  // gives no list, so callers have to test has_value() before they look at the size.
  auto roadmap =
      json::read_record<RoadmapResponse>(R"({"updatedAt":null,"milestones":null,"later":[]})").value();
  EXPECT_TRUE(roadmap.updated_at.is_null());
  EXPECT_FALSE(roadmap.milestones.has_value());
  // ASSERT rather than EXPECT, because the next line dereferences the list and must not run when
  // there is none.
  ASSERT_TRUE(roadmap.later.has_value());
  EXPECT_TRUE(roadmap.later->empty());

  // reason was not in the text and reads as absent, while blockedUntil was sent as null and stays
  // null.
  auto me = json::read_record<ForumMeResponse>(R"({"blockedUntil":null,"username":null})").value();
  EXPECT_TRUE(me.blocked_until.is_null());
  EXPECT_TRUE(me.reason.is_absent());
  EXPECT_FALSE(me.username.has_value());

  // The array form keeps null apart from absent as well: a null in position 0 is reported as null,
  // although that position may also be missing.
  auto author = json::read_record<ForumAuthorResponse>(R"([null,true])").value();
  EXPECT_TRUE(author.name.is_null());
  EXPECT_EQ(author.team, true);

  // Message ids are given as 2 and then 1 to show that the list keeps the order of the text and is
  // not sorted by id.
  auto fb = json::read_record<MyFeedbackDetailResponse>(R"({"feedback":null,"messages":[{"id":2},{"id":1}]})")
                .value();
  EXPECT_FALSE(fb.feedback.has_value());
  ASSERT_EQ(fb.messages->size(), 2u);
  EXPECT_EQ((*fb.messages)[0].id, 2);
}

// Checks values that come out of nested records, not just whether they are accepted, and covers
// the list reader, which takes a JSON array of records as its whole text.
TEST(RecordObjects, NestedRecordsListsAndDateTimes) {
  auto version = read_game_version_response_list(
                     R"([{"id":1,"createdAt":"2024-05-01T12:00:00+02:00","releaseNotes":"n"}])")
                     .value();
  ASSERT_EQ(version.size(), 1u);
  // +02:00 is 2 x 3600 = 7200 seconds. The offset written in the text is kept with the time
  // instead of being lost in a conversion to UTC.
  EXPECT_EQ(version[0].created_at->offset_seconds, 7200);
  EXPECT_EQ(*version[0].release_notes, "n");

  // The nested version has nothing but a slug, which is enough because object keys may be left out
  // at inner levels too.
  auto launch =
      json::read_record<LaunchAuthorizationResponse>(R"({"username":"u","version":{"slug":"v1"}})").value();
  ASSERT_TRUE(launch.version.has_value());
  EXPECT_EQ(launch.version->slug, "v1");

  // Object and array forms may be mixed at different depths: the thread is an object holding
  // roadmapItem as an array, and the reply is an array holding its author as an object. The
  // reply's time has a space where the other samples have a T, and that is accepted too.
  auto thread =
      json::read_record<ForumThreadResponse>(
          R"({"thread":{"category":{"kind":"IDEAS"},"roadmapItem":["k","t","IN_PROGRESS"]},)"
          R"("replies":[[1,{"name":"A","team":true},"b","VISIBLE","2024-01-01 10:00:00Z",null,false]],)"
          R"("viewer":{"canReply":true}})")
          .value();
  EXPECT_EQ(thread.thread->category->kind, CategoryKind::Ideas);
  EXPECT_EQ(thread.thread->roadmap_item->status, RoadmapStatus::InProgress);
  ASSERT_EQ(thread.replies->size(), 1u);
  EXPECT_EQ(*(*thread.replies)[0].author->name, "A");
  // The reply array has 7 of its 8 elements. The last position is missing, not null, so the field
  // is absent.
  EXPECT_TRUE((*thread.replies)[0].moderation_reason.is_absent());
  EXPECT_EQ(thread.viewer->can_reply, true);

  // One bad element fails the whole list. The first record is valid, but the caller gets an error
  // and no partial result, and the message is that of the second record's id.
  auto list_failure = read_game_version_response_list(R"([{"id":1},{"id":"2"}])");
  ASSERT_FALSE(list_failure.has_value());
  EXPECT_EQ(list_failure.error().message, "invalid type: string \"2\", expected i64");
}

}  // namespace
}  // namespace quorvel::api::records

// Request bodies byte for byte.
#include <gtest/gtest.h>

#include "api/json/json_text.hpp"
#include "api/rest/bodies.hpp"

namespace quorvel::api::rest {
namespace {

using records::FeedbackSource;
using records::NotificationKind;
using records::Reason;

// Compares whole strings, so key order and the lack of whitespace are part of the check. A field
// left empty writes no key, while a TriState null writes the key with null: UpdateThreadRequest
// gives {} in the first case and {"body":null} in the second. An empty options list is still
// written as [], and text such as "  x " is not trimmed.
TEST(RequestBodies, ExactBytes) {
  // Rows are brace-initialised by position, the produced body first and the expected one second.
  // The smallest int64 is spelled as -9223372036854775807 - 1 in its row because
  // 9223372036854775808 by itself does not fit a signed 64-bit literal.
  struct Case {
    std::string written, expected;
  } cases[] = {
      {json_body(BodyRequest{"hi"}, write_body_request), R"({"body":"hi"})"},
      {json_body(CreateThreadRequest{"ideas", "T", "B"}, write_create_thread_request),
       R"({"category":"ideas","title":"T","body":"B"})"},
      {json_body(UpdateThreadRequest{}, write_update_thread_request), "{}"},
      {json_body(UpdateThreadRequest{{}, TriState<std::string>::null()}, write_update_thread_request),
       R"({"body":null})"},
      {json_body(UpdateThreadRequest{std::string("t"), std::string("b")}, write_update_thread_request),
       R"({"title":"t","body":"b"})"},
      {json_body(ReportRequest{{}, {}, Reason::Spam, {}}, write_report_request), R"({"reason":"SPAM"})"},
      {json_body(ReportRequest{int64_t{7}, {}, Reason::Spam, {}}, write_report_request),
       R"({"threadId":7,"reason":"SPAM"})"},
      {json_body(ReportRequest{TriState<int64_t>::null(), int64_t{-3}, Reason::Other, std::string("  x ")},
                 write_report_request),
       R"({"threadId":null,"replyId":-3,"reason":"OTHER","comment":"  x "})"},
      {json_body(AnswerPollRequest{std::vector<std::string>{"a", "b"}, TriState<std::string>::null()},
                 write_answer_poll_request),
       R"({"options":["a","b"],"comment":null})"},
      {json_body(AnswerPollRequest{std::vector<std::string>{}, std::string("ok")}, write_answer_poll_request),
       R"({"options":[],"comment":"ok"})"},
      {json_body(AnswerPollRequest{}, write_answer_poll_request), "{}"},
      {json_body(SendFeedbackRequest{3, {}, "t", FeedbackSource::Launcher}, write_send_feedback_request),
       R"({"gameId":3,"text":"t","source":"LAUNCHER"})"},
      {json_body(SendFeedbackRequest{3, std::string("v1"), "t", TriState<FeedbackSource>::null()},
                 write_send_feedback_request),
       R"({"gameId":3,"versionSlug":"v1","text":"t","source":null})"},
      {json_body(StartPlaySessionRequest{-9223372036854775807 - 1}, write_start_play_session_request),
       R"({"gameVersionId":-9223372036854775808})"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.written, c.expected);
}

TEST(RequestBodies, StringEscapes) {
  std::string out;
  // The explicit length of 15 must match the number of bytes in the literal; an edit to the
  // literal has to change it too.
  api::json::append_json_string(out, std::string("q\"b\\/\b\t\n\f\r\x01\x1f\x7f\xC3\xA4", 15));
  // The slash, byte 0x7f and the two UTF-8 bytes come through unescaped.
  EXPECT_EQ(out, "\"q\\\"b\\\\/\\b\\t\\n\\f\\r\\u0001\\u001f\x7f\xC3\xA4\"");
}

// The writers append to the string they are given and add no separator, so four calls leave four
// JSON values back to back. Commas and keys are up to the caller.
TEST(RequestBodies, EnumWritersWriteTheWireName) {
  std::string out;
  write_idea_status(out, records::IdeaStatus::UnderReview);
  write_notification_kind(out, NotificationKind::FeedbackDone);
  write_feedback_source(out, TriState<FeedbackSource>::null());
  write_feedback_source(out, FeedbackSource::Web);
  EXPECT_EQ(out, R"("UNDER_REVIEW""FEEDBACK_DONE"null"WEB")");
}

// The caller's order is kept: Poll comes first here although the reader's variant list names
// FEEDBACK_REPLY before POLL.
TEST(RequestBodies, NotificationKindNamesKeepOrder) {
  EXPECT_EQ(notification_kind_names({NotificationKind::Poll, NotificationKind::FeedbackReply}),
            (std::vector<std::string>{"POLL", "FEEDBACK_REPLY"}));
  EXPECT_TRUE(notification_kind_names({}).empty());
}

}  // namespace
}  // namespace quorvel::api::rest

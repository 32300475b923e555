// Refusal bodies, the display texts of client failures and their conversion.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "api/rest/conversions.hpp"
#include "api/rest/error_types.hpp"

namespace quorvel::api::rest {
namespace {

// Writes the opening text n times and then the closing text n times, so depth(2) is [[]] and n = 0
// gives an empty string.
std::string depth(int n, std::string_view open = "[", std::string_view close = "]") {
  std::string s;
  for (int i = 0; i < n; ++i) s += open;
  for (int i = 0; i < n; ++i) s += close;
  return s;
}

// Blanks, tabs and line ends around or inside the empty array do not matter, but other text after
// it, or a byte order mark before it, leaves no parsed error. Nesting is limited to 127 levels and
// an object counts as one: {"a":...} around depth(126) still parses, around depth(127) it does
// not. Brackets inside a JSON string are plain text, so they need not be closed.
TEST(ErrorBody, EmptyArrayIsTheFirstStatusVariantAnythingElseUnknownValue) {
  struct Case {
    std::string body;
    std::string expected;  // debug form, or "none"
  } cases[] = {
      {"[]", "Status400"},
      {"[ ]\n", "Status400"},
      {" \t[]\r\n", "Status400"},
      {"[1]", "UnknownValue([1])"},
      {"{\"error\":\"x\"}", "UnknownValue({\"error\":\"x\"})"},
      {"null", "UnknownValue(null)"},
      {"\"text\"", "UnknownValue(\"text\")"},
      {"", "none"},
      {"Forbidden", "none"},
      {"<html></html>", "none"},
      {"[]x", "none"},
      {"[] []", "none"},
      {"[],", "none"},
      {"\xEF\xBB\xBF[]", "none"},
      {depth(127), "UnknownValue(" + depth(127) + ")"},
      {depth(128), "none"},
      {"{\"a\":" + depth(126) + "}", "UnknownValue({\"a\":" + depth(126) + "})"},
      {"{\"a\":" + depth(127) + "}", "none"},
      {"\"[[[[\"", "UnknownValue(\"[[[[\")"},
  };
  for (const auto& c : cases) {
    auto e = parse_vote_for_idea_error(c.body);
    // The body is cut to 40 characters in the failure output because the nesting rows are hundreds
    // of characters long.
    EXPECT_EQ(e ? e->debug() : "none", c.expected) << c.body.substr(0, 40);
  }
}

// The parser sees the body alone, not the HTTP status. The same [] therefore becomes Status404,
// Status400 or Status401 depending on which operation's error type is parsed.
TEST(ErrorBody, EachTypeTakesItsOwnFirstVariant) {
  EXPECT_EQ(parse_get_roadmap_error("[ ]\n")->debug(), "Status404");
  EXPECT_EQ(parse_reply_to_forum_thread_error("[]")->debug(), "Status400");
  EXPECT_EQ(parse_auth_logout_error("[]")->debug(), "Status401");
  // Without status variants the empty array is an unknown value like any other.
  auto e = parse_available_games_error("[]");
  // Stops the test before the dereferences below when nothing was parsed.
  ASSERT_TRUE(e);
  EXPECT_TRUE(e->is_unknown_value());
  EXPECT_EQ(e->debug(), "UnknownValue([])");
  EXPECT_EQ(GetNewsPostError::variant_description(404), "tuple variant GetNewsPostError::Status404");
  EXPECT_EQ(GetRoadmapError::type_name, "GetRoadmapError");
}

// Builds a refused response with its raw body and whatever the parser makes of it. The status and
// body are independent, so an empty or non-JSON body still gives a usable error, just without a
// parsed entity.
ClientError<GetRoadmapError> refusal(uint16_t status, std::string body) {
  ResponseContent<GetRoadmapError> r{status, body, parse_get_roadmap_error(body)};
  return {r};
}

TEST(ClientErrorText, DisplayCauseAndDebugForms) {
  struct Case {
    ClientError<GetRoadmapError> error;
    std::string display;
    std::optional<std::string> cause;
  } cases[] = {
      {{TransportError{"Couldn't connect to server"}},
       "error in transport: Couldn't connect to server",
       "Couldn't connect to server"},
      {{DecodeError{"expected value", 1, 1}},
       "error in decode: expected value at line 1 column 1",
       "expected value at line 1 column 1"},
      {{DecodeError{"Received `text/html` content type response that cannot be converted to "
                    "`models::RoadmapResponse`"}},
       "error in decode: Received `text/html` content type response that cannot be converted to "
       "`models::RoadmapResponse`",
       "Received `text/html` content type response that cannot be converted to "
       "`models::RoadmapResponse`"},
      {{IoError{"disk"}}, "error in IO: disk", "disk"},
      {refusal(429, "slow down"), "error in response: status code 429 Too Many Requests", std::nullopt},
      {refusal(499, ""), "error in response: status code 499 <unknown status code>", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_client_error(c.error), c.display);
    EXPECT_EQ(client_error_cause(c.error), c.cause);
  }
  // The debug form quotes the body and escapes it, so a line break shows as \n, and the entity is
  // Some or None depending on whether the body could be parsed.
  EXPECT_EQ(debug_client_error(refusal(404, "[]")),
            "ResponseError(ResponseContent { status: 404, content: \"[]\", entity: Some(Status404) })");
  EXPECT_EQ(debug_client_error(refusal(404, "nope\n")),
            "ResponseError(ResponseContent { status: 404, content: \"nope\\n\", entity: None })");
  EXPECT_EQ(debug_client_error(ClientError<GetRoadmapError>{TransportError{"x"}}), "Transport(\"x\")");
}

// The body follows the status text after a colon and a space unless it is empty. A body of one
// space is not empty, so that message ends in a colon and two spaces. HTML and trailing line
// breaks are copied unchanged.
TEST(ApiStatusErrorMessage, OpeningStatusTextAndBody) {
  struct Case {
    uint16_t status;
    std::string body, message;
  } cases[] = {
      {404, "", "API request failed with status 404 Not Found"},
      {401, "{\"error\":\"x\"}", "API request failed with status 401 Unauthorized: {\"error\":\"x\"}"},
      {599, "", "API request failed with status 599 <unknown status code>"},
      {500, " ", "API request failed with status 500 Internal Server Error:  "},
      {500, "<h1>Bad</h1>\n", "API request failed with status 500 Internal Server Error: <h1>Bad</h1>\n"},
  };
  for (const auto& c : cases) {
    auto failure = to_api_error_get_roadmap(refusal(c.status, c.body));
    // A null pointer here means the conversion did not produce a status error; the assertion ends
    // the test before the next line reads through it.
    ASSERT_NE(failure.api_status_error(), nullptr);
    EXPECT_EQ(failure.api_status_error()->status, c.status);
    EXPECT_EQ(failure.text(), c.message);
    EXPECT_EQ(failure.full_text(), c.message);  // no cause
  }
  // The quote inside the body is escaped because the message is shown as a quoted string.
  EXPECT_EQ(debug_api_status_error(make_api_status_error(404, "a\"b")),
            "ApiStatusError { status: 404, message: \"API request failed with status 404 Not "
            "Found: a\\\"b\" }");
}

// Failures without an HTTP status give a null api_status_error(), which is how callers tell them
// apart. full_text() adds the cause after the text, and since the text already contains the cause,
// "timed out" appears twice.
TEST(ApiStatusErrorMessage, OtherKindsKeepTheirTextAndCause) {
  auto failure = to_api_error_me(ClientError<MeError>{TransportError{"timed out"}});
  EXPECT_EQ(failure.api_status_error(), nullptr);
  EXPECT_EQ(failure.text(), "error in transport: timed out");
  EXPECT_EQ(failure.full_text(), "error in transport: timed out: timed out");
}

}  // namespace
}  // namespace quorvel::api::rest

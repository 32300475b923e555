// URL pieces, content-type classes, the status rule and body decoding.
#include <gtest/gtest.h>

#include "api/rest/charset.hpp"
#include "api/rest/content_type.hpp"
#include "api/rest/executor.hpp"
#include "api/rest/status.hpp"
#include "api/rest/url.hpp"

namespace quorvel::api::rest {
namespace {

// Letters, digits and * - . _ are kept, a space becomes +, and other bytes become % with two
// upper-case hex digits. Encoding goes byte by byte, so a two-byte UTF-8 character gives two
// groups, and ~ is encoded as well.
TEST(UrlEncode, FormEncodesEveryByteOutsideTheKeptSet) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09*-._", "AZaz09*-._"},
      {"a b", "a+b"},
      {"a/b", "a%2Fb"},
      {"~+%", "%7E%2B%25"},
      {"\xC3\xA4", "%C3%A4"},
      {"?#&=", "%3F%23%26%3D"},
      {"..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(url_encode(c.in), c.out) << c.in;
}

// url_encode leaves dots alone, so segments that are exactly . or .. need their own treatment
// here. Three dots have no special meaning in a path and stay as they are, and a space still
// becomes +.
TEST(PathSegment, DotSegmentsCannotClimbOutOfThePath) {
  EXPECT_EQ(encode_path_segment("."), "%2E");
  EXPECT_EQ(encode_path_segment(".."), "%2E%2E");
  EXPECT_EQ(encode_path_segment("..."), "...");
  EXPECT_EQ(encode_path_segment("a b"), "a+b");
  EXPECT_EQ(encode_path_segment(int64_t{-5}), "-5");
}

// The name between the braces plays no part; segments are used by position. When they run out, the
// remaining placeholders are replaced by nothing, so a missing slug leaves "/games/7/versions/".
TEST(FillPath, SegmentsReplaceThePlaceholdersInOrder) {
  struct Case {
    std::string path_template;
    std::vector<std::string> segments;
    std::string out;
  } cases[] = {
      {"/games", {}, "/games"},
      {"/games/{id}/versions/{slug}", {"7", "v1"}, "/games/7/versions/v1"},
      {"/games/{id}/versions/{slug}", {"7"}, "/games/7/versions/"},
      // An unclosed placeholder ends the filling; its text stays as it stands.
      {"/games/{id}/files/{path", {"7", "a"}, "/games/7/files/{path"},
      {"{", {"7"}, "{"},
      {"/a{b}c{", {}, "/ac{"},
  };
  for (const auto& c : cases) EXPECT_EQ(fill_path(c.path_template, c.segments), c.out) << c.path_template;
}

// An empty optional adds no pair at all, not an empty value, and pairs come out in the order they
// were added.
TEST(Query, OptionalValuesLeaveNoKeyAndListsRepeatTheirKey) {
  QueryPairs q;
  q.add("os", "linux")
      .add("architecture", std::optional<std::string>())
      .add("page", std::optional<int32_t>(2));
  kind_query_pairs(q, {"POLL", "RELEASE"});
  EXPECT_EQ(q.encoded(), "os=linux&page=2&kind=POLL&kind=RELEASE");
  // The base and path are joined as they stand, so a base that ends in a slash gives a double one.
  // Without pairs no question mark is added.
  EXPECT_EQ(compose_url("http://h/", "/api/x", QueryPairs()), "http://h//api/x");
  EXPECT_EQ(compose_url("http://h", "/api/x", QueryPairs().add("v", "a b&c")), "http://h/api/x?v=a+b%26c");
}

// Matching is case-sensitive. "application/x; p=json" counts as JSON although json appears there
// just in a parameter, while "application" without it is unsupported.
TEST(ContentType, ClassifiesByteExactly) {
  struct Case {
    std::string type;
    int expected;  // 0 json, 1 text, 2 unsupported
  } cases[] = {
      {"application/json", 0},
      {"application/json; charset=utf-8", 0},
      {"application/problem+json", 0},
      {"application/x; p=json", 0},
      {"application", 2},
      {"Application/json", 2},
      {"application/JSON", 2},
      {"text/plain", 1},
      {"text/plain; charset=latin1", 1},
      {"text/html", 2},
      {"application/octet-stream", 2},
      {"", 2},
  };
  for (const auto& c : cases) {
    const auto t = classify_content_type(c.type);
    // Compares the index of the variant's alternative, so reordering the alternatives changes what
    // the numbers in the table mean.
    EXPECT_EQ(static_cast<int>(t.value.index()), c.expected) << c.type;
  }
  EXPECT_EQ(std::get<ContentType::Unsupported>(classify_content_type("text/html").value).content_type,
            "text/html");
}

// The first content-type header decides. If it holds a control character the answer counts as
// octet-stream, even though a valid second header follows; a tab is accepted.
TEST(ContentType, MissingOrNonVisibleHeaderCountsAsOctetStream) {
  HttpHead head;
  EXPECT_EQ(answer_content_type(head), "application/octet-stream");
  head.headers = {{"content-type", "application/json\x01"}, {"content-type", "text/plain"}};
  EXPECT_EQ(answer_content_type(head), "application/octet-stream");
  head.headers = {{"content-type", "application/json;\tcharset=x"}, {"content-type", "text/plain"}};
  EXPECT_EQ(answer_content_type(head), "application/json;\tcharset=x");
}

// 399 and 600 lie just outside the range and 400 and 599 are its ends, so an off-by-one at either
// end fails a row.
TEST(Status, FailureRangeIs400To599) {
  for (uint16_t s : {100, 200, 204, 301, 399, 600, 999}) EXPECT_FALSE(is_failure_status(s)) << s;
  for (uint16_t s : {400, 404, 499, 500, 599}) EXPECT_TRUE(is_failure_status(s)) << s;
}

TEST(Status, TextsOfTheFailureRange) {
  struct Case {
    uint16_t code;
    const char* text;
  } cases[] = {
      {400, "400 Bad Request"},
      {401, "401 Unauthorized"},
      {404, "404 Not Found"},
      {418, "418 I'm a teapot"},
      {419, "419 <unknown status code>"},
      {421, "421 Misdirected Request"},
      {429, "429 Too Many Requests"},
      {451, "451 Unavailable For Legal Reasons"},
      {499, "499 <unknown status code>"},
      {500, "500 Internal Server Error"},
      {509, "509 <unknown status code>"},
      {511, "511 Network Authentication Required"},
      {599, "599 <unknown status code>"},
  };
  for (const auto& c : cases) EXPECT_EQ(status_text(c.code), c.text);
  // Counts the codes from 400 to 599 that have a phrase, adding 1 for each. This catches a phrase
  // added or dropped for a code that the table above does not list.
  int with_phrase = 0;
  for (uint16_t s = 400; s < 600; ++s) with_phrase += reason_phrase(s).has_value();
  EXPECT_EQ(with_phrase, 40);
}

// The parameter name is matched without regard to case and quotes around its value are removed.
// Labels are trimmed and case-folded, and ISO-8859-1 resolves to windows-1252. A missing parameter
// and an unknown label both give an empty string.
TEST(Charset, ParameterAndLabelResolution) {
  EXPECT_EQ(charset_parameter("text/plain; charset=ISO-8859-1"), "ISO-8859-1");
  EXPECT_EQ(charset_parameter("application/json;foo=1; Charset=\"utf-16\""), "utf-16");
  EXPECT_EQ(charset_parameter("application/json"), "");
  EXPECT_EQ(encoding_for_label(" Latin1 "), "windows-1252");
  EXPECT_EQ(encoding_for_label("iso-8859-1"), "windows-1252");
  EXPECT_EQ(encoding_for_label("utf8"), "UTF-8");
  EXPECT_EQ(encoding_for_label("no-such-charset"), "");
}

// A byte order mark wins over the label and is removed from the text. An empty or unknown label
// falls back to UTF-8, and malformed bytes become U+FFFD, one for the cut-off pair E2 82. Inputs
// with zero bytes pass their length, since a plain literal would end at the first zero. "a\xFF"
// and "b" are separate literals because the hex escape would otherwise take in the b.
TEST(Charset, DecodesByLabelBomAndReplacement) {
  struct Case {
    std::string bytes, label, text;
  } cases[] = {
      {"caf\xE9", "iso-8859-1", "caf\xC3\xA9"},
      {"\x80", "latin1", "\xE2\x82\xAC"},  // windows-1252, not Latin-1
      {"caf\xC3\xA9", "", "caf\xC3\xA9"},
      {"caf\xC3\xA9", "bogus", "caf\xC3\xA9"},
      {"a\xFF"
       "b",
       "utf-8",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "utf-8", "\xEF\xBF\xBD"},
      {"\xEF\xBB\xBF{}", "iso-8859-1", "{}"},
      {std::string("\xFF\xFE"
                   "a\0",
                   4),
       "utf-8", "a"},
      {std::string("\0a", 2), "utf-16be", "a"},
      {std::string("\0", 1), "utf-16le", "\xEF\xBF\xBD"},
      {"\xE4", "iso-8859-2", "\xC3\xA4"},
      {"\xC0", "koi8-r", "\xD1\x8E"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_body(c.bytes, c.label), c.text) << c.label;
}

}  // namespace
}  // namespace quorvel::api::rest

// Records in both JSON forms, their key rules, lists, enums and the nesting budget, read
// through small records declared here the way the REST records are.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "api/json/record.hpp"

namespace json = quorvel::api::json;

namespace {

// The number of names matters: three give "expected one of" and a list in an unknown-variant
// message, while Answer's two are joined by "or".
enum class Color { Red, Green, Blue };
enum class Answer { Yes, No };

// Equality is member by member, which the Box and list comparisons below rely on.
struct Inner {
  std::optional<int64_t> id;
  // Nullable keeps three states apart: absent, null and a value. std::optional folds the first two
  // into one, so a field is Nullable where the difference matters.
  json::Nullable<std::string> label;
  bool operator==(const Inner&) const = default;
};

// One field of each kind.
struct Probe {
  std::optional<std::string> text;
  std::optional<bool> flag;
  std::optional<int32_t> small;
  std::optional<int64_t> big;
  std::optional<json::DateTime> at;
  std::optional<std::vector<std::string>> tags;
  json::Nullable<std::string> note;
  std::optional<Color> color;
  json::Box<Inner> inner;
  std::optional<std::vector<Inner>> items;
  json::Nullable<Answer> answer;
};

struct Vote {
  std::optional<int32_t> count;
  std::optional<bool> voted;
};

struct Single {
  std::optional<int64_t> id;
};

// Nullable fields in the middle and at the end of the array form.
struct Post {
  // Array positions count from 0: version_name is 4, platforms 5, release_notes 6 and updated 7.
  std::optional<std::string> slug;
  std::optional<std::string> title;
  std::optional<std::string> summary;
  std::optional<std::string> body;
  json::Nullable<std::string> version_name;
  std::optional<std::vector<std::string>> platforms;
  json::Nullable<std::string> release_notes;
  json::Nullable<std::string> updated;
};

// Nests itself to any depth.
struct Node {
  // The indirection lets the record contain its own type, which is still incomplete here;
  // std::optional<Node> would not compile.
  json::Box<Node> next;
  std::optional<int64_t> depth;
};

// Each level an object and a list.
struct Tree {
  // std::vector may be declared with the incomplete Tree, so no Box is needed.
  std::optional<std::vector<Tree>> kids;
  std::optional<Color> color;
};

}  // namespace

// The specialisations sit at global scope, between two parts of the unnamed namespace, because a
// specialisation must be declared in a namespace that encloses its template. They must also come
// before the first read that uses them.
template <>
struct json::EnumTraits<Color> {
  // Names stand in the order of the enumerators: the third, "BLUE", reads as Color::Blue.
  static constexpr std::array<std::string_view, 3> names{"RED", "GREEN", "BLUE"};
};
template <>
struct json::EnumTraits<Answer> {
  static constexpr std::array<std::string_view, 2> names{"YES", "NO"};
};
template <>
struct json::RecordTraits<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{field("id", &Inner::id), field("label", &Inner::label)};
};
template <>
struct json::RecordTraits<Probe> {
  static constexpr std::string_view name = "Probe";
  // An entry ties a JSON key to a member. Keys are looked up by name in the object form, so the
  // input may order them freely.
  static constexpr auto fields = std::tuple{
      field("text", &Probe::text),   field("flag", &Probe::flag),     field("small", &Probe::small),
      field("big", &Probe::big),     field("at", &Probe::at),         field("tags", &Probe::tags),
      field("note", &Probe::note),   field("color", &Probe::color),   field("inner", &Probe::inner),
      field("items", &Probe::items), field("answer", &Probe::answer),
  };
};
template <>
struct json::RecordTraits<Vote> {
  static constexpr std::string_view name = "Vote";
  // In the array form the order here decides which element fills which member: [3, true] gives
  // count 3 and voted true, and [true,3] is refused at its first element.
  static constexpr auto fields = std::tuple{field("count", &Vote::count), field("voted", &Vote::voted)};
};
template <>
struct json::RecordTraits<Single> {
  static constexpr std::string_view name = "Single";
  static constexpr auto fields = std::tuple{field("id", &Single::id)};
};
template <>
struct json::RecordTraits<Post> {
  static constexpr std::string_view name = "Post";
  // The JSON keys of three fields differ from the member names, and it is the key that object
  // input must use. The order is the element order of the array form, so moving an entry changes
  // what such input means.
  static constexpr auto fields = std::tuple{
      field("slug", &Post::slug),
      field("title", &Post::title),
      field("summary", &Post::summary),
      field("body", &Post::body),
      field("versionName", &Post::version_name),
      field("platforms", &Post::platforms),
      field("releaseNotes", &Post::release_notes),
      field("updatedAt", &Post::updated),
  };
};
template <>
struct json::RecordTraits<Tree> {
  static constexpr std::string_view name = "Tree";
  static constexpr auto fields = std::tuple{field("kids", &Tree::kids), field("color", &Tree::color)};
};
template <>
struct json::RecordTraits<Node> {
  static constexpr std::string_view name = "Node";
  static constexpr auto fields = std::tuple{field("next", &Node::next), field("depth", &Node::depth)};
};

namespace {

// Reduces a read to one string, "ok" or the error text with its position, so one table can hold
// both results. The value read is dropped, so cases that need it call read_record or read_list.
template <class T>
std::string outcome(std::string_view text) {
  auto read = json::read_json<T>(text);
  return read ? "ok" : read.error().text();
}

// Pairs of input and expected outcome, read as a Probe.
void run_probe(std::initializer_list<std::pair<std::string, std::string>> cases) {
  for (const auto& [text, expected] : cases) EXPECT_EQ(outcome<Probe>(text), expected) << text;
}

std::string repeat(std::string_view part, size_t n) {
  std::string out;
  out.reserve(part.size() * n);
  for (size_t i = 0; i < n; ++i) out += part;
  return out;
}

// The keys come in another order than the fields. The big value is 2^53 + 1, which a double cannot
// hold, so it comes back exact only if it is read as an integer. The three items show label as
// null, as a value and as absent.
TEST(JsonRecords, ObjectFormReadsEveryKind) {
  const auto probe = json::read_record<Probe>(R"({
    "items": [{"id": 1, "label": null}, {"id": 2, "label": "two"}, {}],
    "text": "hi", "flag": false, "small": -5, "big": 9007199254740993,
    "at": "2024-05-01T12:00:00+02:00", "tags": ["a", "b"], "note": null,
    "color": "BLUE", "inner": {"label": "in"}, "answer": {"NO": null}
  })");
  ASSERT_TRUE(probe) << probe.error().text();
  EXPECT_EQ(probe->text, "hi");
  EXPECT_EQ(probe->flag, false);
  EXPECT_EQ(probe->small, -5);
  EXPECT_EQ(probe->big, 9007199254740993);
  ASSERT_TRUE(probe->at);
  EXPECT_EQ(probe->at->offset_seconds, 7200);
  EXPECT_EQ(probe->tags, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(probe->note.is_null());
  EXPECT_EQ(probe->color, Color::Blue);
  ASSERT_TRUE(probe->inner);
  EXPECT_EQ(probe->inner->label, json::Nullable<std::string>("in"));
  EXPECT_TRUE(probe->inner->id == std::nullopt);
  ASSERT_TRUE(probe->items);
  ASSERT_EQ(probe->items->size(), 3u);
  EXPECT_TRUE((*probe->items)[0].label.is_null());
  EXPECT_EQ(*(*probe->items)[1].label, "two");
  EXPECT_TRUE((*probe->items)[2].label.is_absent());
  EXPECT_EQ(*probe->answer, Answer::No);
}

TEST(JsonRecords, MissingNullAndUnknownKeys) {
  const auto empty = json::read_record<Probe>("{}");
  ASSERT_TRUE(empty);
  EXPECT_FALSE(empty->text || empty->small || empty->tags || empty->inner || empty->items);
  EXPECT_TRUE(empty->note.is_absent());

  const auto nulls = json::read_record<Probe>(
      R"({"text":null,"tags":null,"inner":null,"note":null,"color":null,"answer":null})");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->text || nulls->tags || nulls->inner || nulls->color);
  EXPECT_TRUE(nulls->note.is_null());
  EXPECT_TRUE(nulls->answer.is_null());
  EXPECT_EQ(nulls->note.get(), nullptr);

  // Unknown keys of any shape, any number of times; escapes in keys are decoded first.
  const auto skipped = json::read_record<Probe>(
      R"({"x":{"a":[1,-2.5e3,true,null,{"b":"\"}"}]},"x":[],"sm\u0061ll":7,"Small":8,"y":"z"})");
  ASSERT_TRUE(skipped) << skipped.error().text();
  EXPECT_EQ(skipped->small, 7);
}

// Columns count from 1. A refused scalar is reported at its last character, but a refused array or
// object before its bracket is read: in {"small":[1]} column 9 is the colon. 2147483648 is one
// above the i32 maximum and is an invalid value, not an invalid type. Skipped values have their
// own wording: a comma before the closing brace is a "trailing comma" in a known record, but "key
// must be a string" in an unknown object.
TEST(JsonRecords, ObjectFormFailures) {
  run_probe({
      {"null", "invalid type: null, expected struct Probe at line 1 column 4"},
      {"\"x\"", "invalid type: string \"x\", expected struct Probe at line 1 column 3"},
      {"5", "invalid type: integer `5`, expected struct Probe at line 1 column 1"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"small\":", "EOF while parsing a value at line 1 column 9"},
      {"{\"small\":1", "EOF while parsing an object at line 1 column 10"},
      {"{\"small\":1,", "EOF while parsing a value at line 1 column 11"},
      {"{\"small\":1,}", "trailing comma at line 1 column 12"},
      {"{\"small\":1 \"big\":2}", "expected `,` or `}` at line 1 column 12"},
      {"{\"small\" 1}", "expected `:` at line 1 column 10"},
      {"{\"small\"", "EOF while parsing an object at line 1 column 8"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{,}", "key must be a string at line 1 column 2"},
      {"{\"small\":1,2:3}", "key must be a string at line 1 column 12"},
      // A repeated key fails before its ":", also when the first value was null; the
      // position is where reading stopped, after any blanks.
      {"{\"small\":1,\"small\":2}", "duplicate field `small` at line 1 column 18"},
      {"{\"small\":1,\"small\" :2}", "duplicate field `small` at line 1 column 19"},
      {"{\"note\":null,\"note\":\"x\"}", "duplicate field `note` at line 1 column 19"},
      {"{\"sm\\u0061ll\":1,\"small\":2}", "duplicate field `small` at line 1 column 23"},
      // Field kinds refuse other JSON types where the value stands.
      {"{\"small\":\"3\"}", "invalid type: string \"3\", expected i32 at line 1 column 12"},
      {"{\"small\":[1]}", "invalid type: sequence, expected i32 at line 1 column 9"},
      {"{\"small\":3.0}", "invalid type: floating point `3.0`, expected i32 at line 1 column 12"},
      {"{\"small\":2147483648}", "invalid value: integer `2147483648`, expected i32 at line 1 column 19"},
      {"{\"big\":\"3\"}", "invalid type: string \"3\", expected i64 at line 1 column 10"},
      {"{\"flag\":1}", "invalid type: integer `1`, expected a boolean at line 1 column 9"},
      {"{\"text\":true}", "invalid type: boolean `true`, expected a string at line 1 column 12"},
      {"{\"text\":nul}", "expected ident at line 1 column 12"},
      {"{\"inner\":5}", "invalid type: integer `5`, expected struct Inner at line 1 column 10"},
      {"{\"inner\":{\"id\":\"1\"}}", "invalid type: string \"1\", expected i64 at line 1 column 18"},
      {"{\"at\":5}",
       "invalid type: integer `5`, expected an RFC 3339 formatted date and time string at line 1 column 7"},
      {"{\"at\":\"2024-05-01\"}", "premature end of input at line 1 column 18"},
      {"{\"at\":\"2024-05-01T12:00:00+24:00\"}", "input is out of range at line 1 column 33"},
      // Deep unknown values must still be well-formed.
      {"{\"x\":[1,]}", "expected value at line 1 column 9"},
      {"{\"x\":[1 2]}", "expected `,` or `]` at line 1 column 9"},
      {"{\"x\":{\"a\" 1}}", "expected `:` at line 1 column 11"},
      {"{\"x\":{\"a\":1,}}", "key must be a string at line 1 column 13"},
      {"{\"x\":{\"a\":1 \"b\"}}", "expected `,` or `}` at line 1 column 13"},
      {"{\"x\":[[1]", "EOF while parsing a list at line 1 column 9"},
      {"{\"x\":{", "EOF while parsing an object at line 1 column 6"},
      {"{\"x\":\"a\\qb\"}", "invalid escape at line 1 column 9"},
      {"{\"x\":01}", "invalid number at line 1 column 7"},
      {"{\"x\":1e}", "invalid number at line 1 column 8"},
      {"{\"x\":-}", "invalid number at line 1 column 7"},
      {"{\"x\":tru}", "expected ident at line 1 column 9"},
      {"{\"x\":]}", "expected value at line 1 column 6"},
      {"{} {}", "trailing characters at line 1 column 4"},
  });
}

TEST(JsonRecords, Lists) {
  EXPECT_EQ(json::read_list<Inner>(" [ ] ").value(), std::vector<Inner>{});
  EXPECT_EQ(json::read_list<std::string>(R"(["a","b"])").value(), (std::vector<std::string>{"a", "b"}));
  run_probe({
      {"{\"tags\":[\"a\",]}", "trailing comma at line 1 column 14"},
      {"{\"tags\":[\"a\" \"b\"]}", "expected `,` or `]` at line 1 column 14"},
      {"{\"tags\":[\"a\"", "EOF while parsing a list at line 1 column 12"},
      {"{\"tags\":[\"a\",", "EOF while parsing a value at line 1 column 13"},
      {"{\"tags\":[,\"a\"]}", "expected value at line 1 column 10"},
      {"{\"tags\":[null]}", "invalid type: null, expected a string at line 1 column 13"},
      {"{\"tags\":\"a\"}", "invalid type: string \"a\", expected a sequence at line 1 column 11"},
      {"{\"items\":[{},null]}", "invalid type: null, expected struct Inner at line 1 column 17"},
  });
  // At the top level null is not a list, though in an optional list field it means no value. The
  // next check gives column 0 because nothing has been read yet when the map is refused.
  EXPECT_EQ(outcome<std::vector<Inner>>("null"),
            "invalid type: null, expected a sequence at line 1 column 4");
  EXPECT_EQ(outcome<std::vector<Inner>>("{}"), "invalid type: map, expected a sequence at line 1 column 0");
  // One broken element fails the whole list.
  std::string many = "[" + repeat(R"({"id":1},)", 999) + R"({"id":"x"}])";
  // The text ends in "x"}] so the closing quote of "x" is third from the end, at size() - 2, which
  // is 9001 of 9003 characters.
  EXPECT_EQ(outcome<std::vector<Inner>>(many),
            "invalid type: string \"x\", expected i64 at line 1 column " + std::to_string(many.size() - 2));
}

// A null counts as an element, so [null,null] is complete and leaves both fields empty, while [3]
// is too short. Too many elements and a missing bracket differ: [3,true,1] is refused at the 1, in
// column 9, and [3,true at the end of the text.
TEST(JsonRecords, ArrayForm) {
  const auto vote = json::read_record<Vote>("[3, true]");
  ASSERT_TRUE(vote);
  EXPECT_EQ(vote->count, 3);
  EXPECT_EQ(vote->voted, true);
  const auto nulls = json::read_record<Vote>("[null,null]");
  ASSERT_TRUE(nulls);
  EXPECT_FALSE(nulls->count || nulls->voted);

  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {"[3]", "invalid length 1, expected struct Vote with 2 elements at line 1 column 3"},
      {"[ ]", "invalid length 0, expected struct Vote with 2 elements at line 1 column 3"},
      {"[3,true,1]", "trailing characters at line 1 column 9"},
      {"[3,true,]", "trailing comma at line 1 column 9"},
      {"[3,true,", "trailing characters at line 1 column 8"},
      {"[3,true", "EOF while parsing a list at line 1 column 7"},
      {"[3,true}", "trailing characters at line 1 column 8"},
      {"[3 true]", "expected `,` or `]` at line 1 column 4"},
      {"[3,]", "trailing comma at line 1 column 4"},
      {"[3,", "EOF while parsing a value at line 1 column 3"},
      {"[", "EOF while parsing a list at line 1 column 1"},
      {"[true,3]", "invalid type: boolean `true`, expected i32 at line 1 column 5"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Vote>(c.text), c.expected) << c.text;
  EXPECT_EQ(outcome<Single>("[]"),
            "invalid length 0, expected struct Single with 1 element at line 1 column 2");
  EXPECT_EQ(outcome<Single>("[1]"), "ok");
}

TEST(JsonRecords, ArrayFormNullableFieldsMayEndEarly) {
  // The nullable field at 4 may be missing; the list at 5 may not.
  EXPECT_EQ(outcome<Post>(R"(["a","b","c","d"])"),
            "invalid length 5, expected struct Post with 8 elements at line 1 column 17");
  // Six elements for eight fields: the explicit null at 4 reads as null, and the last two are
  // absent, since Nullable fields may be missing from the end. The failed case above reports
  // length 5 for four elements, because the count is the position of the field that could not be
  // filled, and position 4 was allowed to be missing.
  const auto post = json::read_record<Post>(R"(["a",null,"c","d",null,["x"]])");
  ASSERT_TRUE(post) << post.error().text();
  EXPECT_EQ(post->slug, "a");
  EXPECT_FALSE(post->title);
  EXPECT_TRUE(post->version_name.is_null());
  EXPECT_EQ(post->platforms, std::vector<std::string>{"x"});
  EXPECT_TRUE(post->release_notes.is_absent());
  EXPECT_TRUE(post->updated.is_absent());
  // Nested records take either form.
  const auto probe = json::read_record<Probe>(R"({"inner":[4,"four"],"items":[[5],{"id":6}]})");
  ASSERT_TRUE(probe) << probe.error().text();
  EXPECT_EQ(probe->inner->id, 4);
  // [5] leaves out the Nullable label, so the Inner is complete with its label absent.
  EXPECT_EQ(probe->items->at(0), (Inner{5, {}}));
  EXPECT_EQ(probe->items->at(1).id, 6);
}

// An enum is a string with the exact name, or an object with that one name as key and null as
// value. A second key is refused right after the null, in column 22, and other JSON types give
// "expected value".
TEST(JsonRecords, Enums) {
  const struct {
    std::string text;
    std::string expected;
  } cases[] = {
      {R"({"color":"GREEN"})", "ok"},
      {R"({"color":{"GREEN":null}})", "ok"},
      {R"({"color": { "GREEN" : null } })", "ok"},
      {R"({"color":"green"})",
       "unknown variant `green`, expected one of `RED`, `GREEN`, `BLUE` at line 1 column 16"},
      {R"({"answer":"MAYBE"})", "unknown variant `MAYBE`, expected `YES` or `NO` at line 1 column 17"},
      {R"({"color":{"GREEN":1}})", "invalid type: integer `1`, expected unit at line 1 column 19"},
      {R"({"color":{"GREEN":{}}})", "invalid type: map, expected unit at line 1 column 18"},
      {R"({"color":{}})", "expected value at line 1 column 11"},
      {R"({"color":{5:null}})", "key must be a string at line 1 column 11"},
      {R"({"color":{"PINK":null}})",
       "unknown variant `PINK`, expected one of `RED`, `GREEN`, `BLUE` at line 1 column 16"},
      {R"({"color":{"GREEN" null}})", "expected `:` at line 1 column 19"},
      {R"({"color":{"GREEN":null,"RED":null}})", "expected value at line 1 column 22"},
      {R"({"color":{"GREEN":null)", "EOF while parsing an object at line 1 column 22"},
      {R"({"color":{)", "EOF while parsing an object at line 1 column 10"},
      {R"({"color":5})", "expected value at line 1 column 10"},
      {R"({"color":true})", "expected value at line 1 column 10"},
      {R"({"color":["RED"]})", "expected value at line 1 column 10"},
  };
  for (const auto& c : cases) EXPECT_EQ(outcome<Probe>(c.text), c.expected) << c.text;
  EXPECT_EQ(json::read_record<Probe>(R"({"color":{"GREEN":null}})")->color, Color::Green);
  EXPECT_EQ(json::match_enum_name<Color>("BLUE"), Color::Blue);
  EXPECT_EQ(json::match_enum_name<Color>("blue"), std::nullopt);
  EXPECT_EQ(json::enum_wire_name(Answer::No), "NO");
  EXPECT_EQ(json::unknown_variant_text<Answer>("X"), "unknown variant `X`, expected `YES` or `NO`");
}

// Makes levels - 1 wrappers around an innermost {}: 3 gives {"next":{"next":{}}}. levels must be
// at least 1, since 0 would wrap around in the unsigned subtraction.
std::string nested_nodes(size_t levels) {
  return repeat(R"({"next":)", levels - 1) + "{}" + repeat("}", levels - 1);
}

// The budget is 127 open records, lists and enum objects. The part {"next": is 8 characters long,
// so the 128th bracket stands in column 127 * 8 + 1 = 1017.
TEST(JsonRecords, NestingBudget) {
  const auto deep = json::read_record<Node>(nested_nodes(127));
  ASSERT_TRUE(deep) << deep.error().text();
  size_t levels = 1;
  for (const Node* n = &*deep; n->next; n = n->next.get()) ++levels;
  EXPECT_EQ(levels, 127u);
  // The 128th level fails at its opening bracket.
  EXPECT_EQ(outcome<Node>(nested_nodes(128)),
            "recursion limit exceeded at line 1 column " + std::to_string(127 * 8 + 1));
  // Every "[" opens another Node in array form, as next is its first field.
  EXPECT_EQ(outcome<Node>(repeat("[", 128)), "recursion limit exceeded at line 1 column 128");
  // Lists and enum objects take budget too: each tree level is an object and a list.
  const std::string trees = repeat(R"({"kids":[)", 63);
  // 63 trees take 126 of the 127 levels, an object and a list each, which leaves one for the
  // innermost object.
  const std::string closing = repeat("]}", 63);
  EXPECT_EQ(outcome<Tree>(trees + "{}" + closing), "ok");
  // The 64th object takes the last level and its list is one too many: each part is 9 characters,
  // so the failing bracket is in column 64 * 9 = 576.
  EXPECT_EQ(outcome<Tree>(trees + R"({"kids":[)"),
            "recursion limit exceeded at line 1 column " + std::to_string(64 * 9));
  EXPECT_EQ(outcome<Tree>(trees + R"({"color":"RED"})" + closing), "ok");
  // The same color as a string takes no level, but as an object it would be the 128th. Its bracket
  // is the tenth character after the first 63 * 9.
  EXPECT_EQ(outcome<Tree>(trees + R"({"color":{"RED":null}})" + closing),
            "recursion limit exceeded at line 1 column " + std::to_string(63 * 9 + 10));
}

TEST(JsonRecords, SkippedValuesTakeNoBudget) {
  // 100,000 levels under an unknown key, arrays and objects mixed, are skipped without limit.
  std::string deep =
      R"({"depth":1,"unknown":)" + repeat(R"([{"a":)", 50000) + "null" + repeat("}]", 50000) + R"(,"big":2})";
  // The key depth is unknown to Probe as well. Reading big after the skipped value shows that the
  // skip ended at the right place.
  const auto node = json::read_record<Probe>(deep);
  ASSERT_TRUE(node) << node.error().text();
  EXPECT_EQ(node->big, 2);
  // A record at level 127 may still skip a deep value.
  std::string inner_most = R"({"x":)" + repeat("[", 1000) + repeat("]", 1000) + R"(,"depth":127})";
  // 126 wrappers put the innermost record at level 127, the last one allowed, so the 1000 arrays
  // it skips would fail the read if skipping took budget.
  std::string text = repeat(R"({"next":)", 126) + inner_most + repeat("}", 126);
  const auto nodes = json::read_record<Node>(text);
  ASSERT_TRUE(nodes) << nodes.error().text();
  // A skipped value that never closes still fails.
  EXPECT_EQ(outcome<Probe>(R"({"x":)" + repeat("[", 100000)),
            "EOF while parsing a list at line 1 column " + std::to_string(5 + 100000));
}

// Copying a Box copies the record in it: changing b leaves a at 1. Equality compares contents, so
// the two are equal again once the ids match, and an empty Box differs from a filled one.
TEST(JsonRecords, BoxAndNullableAreValues) {
  json::Box<Inner> a(Inner{1, json::Nullable<std::string>::null()});
  json::Box<Inner> b = a;
  b->id = 2;
  EXPECT_EQ(a->id, 1);
  EXPECT_FALSE(a == b);
  b->id = 1;
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(json::Box<Inner>() == a);
  // Absent and null are unequal as Nullable values, but to_optional turns null into no value, so
  // the difference is lost there.
  EXPECT_FALSE(json::Nullable<int>() == json::Nullable<int>::null());
  EXPECT_EQ(json::Nullable<int>(3).to_optional(), 3);
  EXPECT_EQ(json::Nullable<int>::null().to_optional(), std::nullopt);
}

}  // namespace

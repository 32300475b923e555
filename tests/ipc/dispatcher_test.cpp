/*
 * Follows a command from its name and JSON arguments to its answer: name lookup, decoding into
 * ArgValues, the handler's run, and the text or error that comes back. Recorder supplies a row for
 * each known signature whose body describes the decoded values, so a test can compare plain text.
 * Tests about channels, concurrency and error texts build small dispatchers with handlers of their
 * own. The harness offers send, which exposes the handled flag and a future, and call, which hands
 * back the finished answer. Static asserts check the argument tables at compile time, and a last
 * test covers the Resolver alone.
 */
#include "ipc/dispatcher.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "games/command_args.hpp"
#include "ipc/commands.hpp"
#include "ipc_harness.hpp"

namespace quorvel::ipc {
namespace {

using nlohmann::json;
namespace asio = boost::asio;

// One text per decoded value, so a table can state what a handler would receive.
std::string describe(const ArgValue& value) {
  // The spelling keeps the kinds apart: texts stand in quotes, 32-bit integers end in "i32" and
  // 64-bit ones are bare, so a value decoded as the wrong width shows up in the comparison.
  // std::visit needs an overload for each alternative, so a new argument kind must be added here
  // too.
  struct Visit {
    std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
    std::string operator()(const std::optional<std::string>& s) const {
      return s ? "\"" + *s + "\"" : "none";
    }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(const std::optional<int64_t>& i) const { return i ? std::to_string(*i) : "none"; }
    std::string operator()(int32_t i) const { return std::to_string(i) + "i32"; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const std::vector<std::string>& list) const {
      std::string out = "[";
      // The text starts as "[", so a size above 1 means that an element is already there and a
      // comma is due.
      for (const auto& s : list) out += (out.size() > 1 ? "," : "") + s;
      return out + "]";
    }
    std::string operator()(const std::vector<api::records::NotificationKind>& kinds) const {
      std::string out = "[";
      for (auto k : kinds) out += (out.size() > 1 ? "," : "") + std::string(api::records::wire_name(k));
      return out + "]";
    }
    std::string operator()(api::records::Reason r) const { return std::string(api::records::wire_name(r)); }
    // Tells only whether a channel exists, not which number it has; the test with its own channel
    // factory checks that.
    std::string operator()(const std::shared_ptr<Channel>& c) const { return c ? "channel" : "no channel"; }
  };
  return std::visit(Visit{}, value);
}

// A row for every command that answers with what it decoded, counting its runs.
struct Recorder {
  // Atomic because handlers that are not in place run on runtime threads while the test thread
  // reads the count.
  std::atomic<int> runs{0};
  std::mutex mutex;
  std::thread::id last_thread;

  // The handlers keep a pointer to this Recorder, so it must outlive any dispatcher built from
  // these rows. Each signature's in_place flag picks the handler type, since make_dispatcher
  // throws on a row of the other type.
  std::vector<CommandRow> rows() {
    std::vector<CommandRow> out;
    for (const CommandSignature& sig : command_signatures()) {
      auto body = [this](CommandCall& call) -> Answer {
        ++runs;
        {
          std::lock_guard lock(mutex);
          last_thread = std::this_thread::get_id();
        }
        std::string text;
        // Values are joined by one blank in decoding order, for example "g" 7 1i32 for a slug, a
        // thread id and a page.
        for (const ArgValue& v : call.values()) text += (text.empty() ? "" : " ") + describe(v);
        return text;
      };
      if (sig.in_place) {
        out.push_back({sig.name, InPlaceHandler(body)});
      } else {
        // The lambda holds its own copy of body. A coroutine reads captures through the lambda
        // object and not from its own frame, so the stored handler has to stay alive until the run
        // has ended.
        out.push_back({sig.name, AsyncHandler([body](CommandCall& call) -> asio::awaitable<Answer> {
                         co_return body(call);
                       })});
      }
    }
    return out;
  }
};

// The guards arg_specs applies to every argument struct fire on tables that disagree with
// their struct: a member without its field, a key listed twice.
struct ForgetsAMember {
  int64_t game_id;
  std::string slug;
  // Lists one of the two members, which is the mistake the guard has to notice.
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameId", &ForgetsAMember::game_id)); }
};
// Counts the members of the struct itself, not the entries of arg_fields: 2 here, although one
// field is listed.
static_assert(detail::member_count<ForgetsAMember>() == 2);
static_assert(detail::member_count<games::InstallVersionArgs>() == 4);
static_assert(detail::member_count<NoArgs>() == 0);
// Both specs also agree in kind, so a repeated key counts as a duplicate even when the two entries
// do not contradict each other.
static_assert(!detail::keys_are_distinct(std::array{ArgSpec{"page", ArgKind::Int32},
                                                    ArgSpec{"page", ArgKind::Int32}}));
// The signature table and the argument struct describe the same arguments in two places; this
// compares them for a command where they agree, and the next assert for a pair where they differ.
static_assert(detail::same_args(command_signatures()[command_index("api_install_version")].args,
                                arg_specs<games::InstallVersionArgs>));
static_assert(!detail::same_args(command_signatures()[command_index("api_get_manifest")].args,
                                 arg_specs<games::LaunchGameArgs>));

class DispatcherTest : public ::testing::Test, public IpcHarness {
 protected:
  Recorder recorder;
  // Must stay below recorder: its handlers point into it, so recorder has to be built first and
  // destroyed last.
  Dispatcher dispatcher = make_dispatcher(recorder.rows());
};

TEST_F(DispatcherTest, OnlyExactWholeNamesAreCommands) {
  using namespace std::string_literals;
  // Pins the size of the command table, so adding or removing a command means changing this number
  // as well.
  EXPECT_EQ(command_signatures().size(), 44u);
  // Near misses in blanks, case and length. The s suffix keeps the embedded NUL, so "app_quit\0x"
  // has ten characters; read as a C string it would end after "app_quit" and match a real command.
  for (const std::string& name :
       {"api_get_games "s, " api_get_games"s, "API_GET_GAMES"s, "Api_get_games"s, "api_get_game"s,
        "api_games"s, "app_quitx"s, "abcdefghi"s, "app_quit\0x"s, "app_qui"s,
        "api_count_unread_notifications_"s, "plugin:app|version"s, ""s}) {
    // An unknown name gives handled as false and still delivers an answer, so a caller waiting on
    // the future does not hang.
    auto sent = send(dispatcher, name);
    EXPECT_FALSE(sent.handled) << name;
    auto answer = sent.answer.get();
    ASSERT_FALSE(answer.has_value());
    EXPECT_EQ(answer.error(), "Command " + name + " not found");
  }
  // No near miss may have reached a handler; the two real names below then bring the count to 2.
  EXPECT_EQ(recorder.runs.load(), 0);
  // The shortest and the longest command names do match.
  EXPECT_TRUE(call(dispatcher, "app_quit").has_value());
  EXPECT_TRUE(call(dispatcher, "api_count_unread_notifications").has_value());
  EXPECT_EQ(recorder.runs.load(), 2);
}

TEST_F(DispatcherTest, CommandWithoutRowIsNotFound) {
  // With no rows at all, a name from the signature table gets the same error as an unknown one
  // instead of failing while the dispatcher is built.
  Dispatcher partial = make_dispatcher({});
  auto sent = send(partial, "api_get_games");
  EXPECT_FALSE(sent.handled);
  EXPECT_EQ(sent.answer.get().error(), "Command api_get_games not found");
}

struct ArgCase {
  const char* command;
  const char* args;
  const char* expected;  // the decoded values, or the error text
  bool ok;
};

// Puts the shared frame around a failure text. The key is the one whose value was refused, and the
// command is the name as it was sent.
std::string invalid(const char* key, const char* command, const std::string& failure) {
  return "invalid args `" + std::string(key) + "` for command `" + command + "`: " + failure;
}

TEST_F(DispatcherTest, ArgumentKindsDecodeOrRejectWithTheirTexts) {
  // The full list of names in the order the error text gives them; a new notification kind changes
  // this text.
  const std::string kinds =
      "one of `FEEDBACK_REPLY`, `FEEDBACK_DONE`, `FORUM_REPLY`, `IDEA_STATUS`, "
      "`NEWS_POST`, `RELEASE`, `POLL`";
  // The reasons have a list of their own, so "SPAM" is a valid reason but an unknown variant among
  // the notification kinds.
  const std::string reasons = "one of `SPAM`, `OFFENSIVE`, `ILLEGAL`, `OTHER`";
  // Expected for texts, paths, list elements, reasons and channels alike, since the marker object
  // is recognised before the usual type check; otherwise the rows below would report a map.
  const std::string not_text = "invalid value: not valid text (a lone UTF-16 surrogate), expected a string";
  struct Case {
    std::string command, args, expected;
    bool ok;
  };
  // Integers are judged by their JSON type first and their range second. 7.0 and 1e3 are whole
  // numbers but parse as floating point, so they give "invalid type", with 1e3 printed as 1000.0.
  // 9223372036854775807 is the largest i64 and passes; one more is still an integer and gives
  // "invalid value". The 32-bit rows do the same around 2147483647. Keys are matched with their
  // case, a missing optional key equals null, and arguments sent as an array count as having no
  // keys.
  const std::vector<Case> cases = {
      // 64-bit integers
      {"api_get_forum_thread", R"({"gameSlug":"g","threadId":7,"page":1})", R"("g" 7 1i32)", true},
      {"api_get_forum_thread", R"({"gameSlug":"g","threadId":7.0,"page":1})",
       invalid("threadId", "api_get_forum_thread", "invalid type: floating point `7.0`, expected i64"),
       false},
      {"api_get_forum_thread", R"({"gameSlug":"g","threadId":"7","page":1})",
       invalid("threadId", "api_get_forum_thread", "invalid type: string \"7\", expected i64"), false},
      {"api_get_forum_thread", R"({"gameSlug":"g","threadId":1e3,"page":1})",
       invalid("threadId", "api_get_forum_thread", "invalid type: floating point `1000.0`, expected i64"),
       false},
      {"api_launch_game", R"({"gameId":9223372036854775807})", "9223372036854775807", true},
      {"api_launch_game", R"({"gameId":-9223372036854775808})", "-9223372036854775808", true},
      {"api_launch_game", R"({"gameId":9223372036854775808})",
       invalid("gameId", "api_launch_game", "invalid value: integer `9223372036854775808`, expected i64"),
       false},
      {"api_launch_game", R"({"gameId":null})",
       invalid("gameId", "api_launch_game", "invalid type: null, expected i64"), false},
      // 32-bit integers
      {"api_get_notifications", R"({"page":-1,"size":2147483647})", "-1i32 2147483647i32", true},
      {"api_get_notifications", R"({"page":2147483648,"size":1})",
       invalid("page", "api_get_notifications", "invalid value: integer `2147483648`, expected i32"), false},
      {"api_get_notifications", R"({"page":-2147483649,"size":1})",
       invalid("page", "api_get_notifications", "invalid value: integer `-2147483649`, expected i32"), false},
      {"api_get_notifications", R"({"page":1,"size":true})",
       invalid("size", "api_get_notifications", "invalid type: boolean `true`, expected i32"), false},
      // booleans
      {"api_vote_on_idea", R"({"gameSlug":"g","threadId":1,"voted":false})", R"("g" 1 false)", true},
      {"api_vote_on_idea", R"({"gameSlug":"g","threadId":1,"voted":"true"})",
       invalid("voted", "api_vote_on_idea", "invalid type: string \"true\", expected a boolean"), false},
      {"api_vote_on_idea", R"({"gameSlug":"g","threadId":1,"voted":1})",
       invalid("voted", "api_vote_on_idea", "invalid type: integer `1`, expected a boolean"), false},
      // texts and optional texts
      {"api_get_game_versions", R"({})", "none", true},
      {"api_get_game_versions", R"({"channel":null})", "none", true},
      {"api_get_game_versions", R"({"channel":"beta"})", R"("beta")", true},
      {"api_get_game_versions", R"({"channel":5})",
       invalid("channel", "api_get_game_versions", "invalid type: integer `5`, expected a string"), false},
      {"api_get_manifest", R"({"versionSlug":null})",
       invalid("versionSlug", "api_get_manifest", "invalid type: null, expected a string"), false},
      {"api_get_manifest", R"({"versionSlug":["a"]})",
       invalid("versionSlug", "api_get_manifest", "invalid type: sequence, expected a string"), false},
      {"api_get_manifest", R"({"versionSlug":{"a":1}})",
       invalid("versionSlug", "api_get_manifest", "invalid type: map, expected a string"), false},
      {"api_get_manifest", R"({"VersionSlug":"v"})",
       invalid("versionSlug", "api_get_manifest",
               "command api_get_manifest missing required key versionSlug"),
       false},
      {"api_get_manifest", R"({"versionSlug":"a\"b\\c\nd"})", "\"a\"b\\c\nd\"", true},
      // paths: a NUL would cut the name short and name another folder
      {"api_set_download_dir", R"({"path":"/a/games"})", R"("/a/games")", true},
      {"api_set_download_dir", R"({"path":"/a/games\u0000/other"})",
       invalid("path", "api_set_download_dir",
               "invalid value: string \"/a/games\\0/other\", expected a path without NUL characters"),
       false},
      // the bridge's stand-in for a text with a lone surrogate, wherever a text is read
      {"api_set_download_dir", R"({"path":{"$invalidText":true}})",
       invalid("path", "api_set_download_dir", not_text), false},
      {"api_send_feedback", R"({"gameId":1,"text":{"$invalidText":true}})",
       invalid("text", "api_send_feedback", not_text), false},
      {"api_get_game_versions", R"({"channel":{"$invalidText":true}})",
       invalid("channel", "api_get_game_versions", not_text), false},
      {"api_answer_poll", R"({"gameId":1,"pollKey":"k","options":["a",{"$invalidText":true}]})",
       invalid("options", "api_answer_poll", not_text), false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":{"$invalidText":true}})",
       invalid("reason", "api_report_forum_post", not_text), false},
      {"api_install_version",
       R"({"gameId":1,"versionSlug":"s","versionName":"n","onProgress":{"$invalidText":true}})",
       invalid("onProgress", "api_install_version", not_text), false},
      // the first missing key in decoding order is named
      {"api_install_version", R"({"versionName":"1.0","onProgress":"__CHANNEL__:1"})",
       invalid("gameId", "api_install_version", "command api_install_version missing required key gameId"),
       false},
      {"api_install_version", R"(["gameId"])",
       invalid("gameId", "api_install_version", "command api_install_version missing required key gameId"),
       false},
      // optional 64-bit integers and the report reason
      {"api_report_forum_post", R"({"gameSlug":"g","reason":"SPAM"})", R"("g" none none SPAM none)", true},
      {"api_report_forum_post",
       R"({"gameSlug":"g","threadId":null,"replyId":4,"reason":{"OTHER":null},"comment":"c"})",
       R"("g" none 4 OTHER "c")", true},
      {"api_report_forum_post", R"({"gameSlug":"g","reason": { "ILLEGAL" : null } })",
       R"("g" none none ILLEGAL none)", true},
      {"api_report_forum_post", R"({"gameSlug":"g"})",
       invalid("reason", "api_report_forum_post",
               "command api_report_forum_post missing required key reason"),
       false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":{"SPAM":null,"OTHER":null}})",
       invalid("reason", "api_report_forum_post", "invalid value: map, expected map with a single key"),
       false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":{}})",
       invalid("reason", "api_report_forum_post", "invalid value: map, expected map with a single key"),
       false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":3})",
       invalid("reason", "api_report_forum_post", "invalid type: integer `3`, expected string or map"),
       false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":null})",
       invalid("reason", "api_report_forum_post", "invalid type: null, expected string or map"), false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":"spam"})",
       invalid("reason", "api_report_forum_post", "unknown variant `spam`, expected " + reasons), false},
      {"api_report_forum_post", R"({"gameSlug":"g","reason":{"SPAM":1}})",
       invalid("reason", "api_report_forum_post", "invalid type: integer `1`, expected unit"), false},
      {"api_report_forum_post", R"({"gameSlug":"g","threadId":1.5,"reason":"X"})",
       invalid("threadId", "api_report_forum_post", "invalid type: floating point `1.5`, expected i64"),
       false},
      // lists
      {"api_mark_notifications_read", R"({"kinds":[]})", "none []", true},
      {"api_mark_notifications_read", R"({"gameId":3,"kinds":["POLL",{"RELEASE":null}]})", "3 [POLL,RELEASE]",
       true},
      {"api_mark_notifications_read", R"({"kinds":["POLL","SPAM"]})",
       invalid("kinds", "api_mark_notifications_read", "unknown variant `SPAM`, expected " + kinds), false},
      {"api_mark_notifications_read", R"({"kinds":"POLL"})",
       invalid("kinds", "api_mark_notifications_read", "invalid type: string \"POLL\", expected a sequence"),
       false},
      {"api_mark_notifications_read", R"({"kinds":[null]})",
       invalid("kinds", "api_mark_notifications_read", "invalid type: null, expected string or map"), false},
      {"api_answer_poll", R"({"gameId":1,"pollKey":"k","options":[]})", R"(1 "k" [] none)", true},
      {"api_answer_poll", R"({"gameId":1,"pollKey":"k","options":["a","b"],"comment":null})",
       R"(1 "k" [a,b] none)", true},
      {"api_answer_poll", R"({"gameId":1,"pollKey":"k","options":["a",1]})",
       invalid("options", "api_answer_poll", "invalid type: integer `1`, expected a string"), false},
      // channel references
      {"api_install_version",
       R"({"gameId":1,"versionSlug":"s","versionName":"n","onProgress":"__CHANNEL__:7"})",
       R"(1 "s" "n" channel)", true},
      {"api_install_version",
       R"({"gameId":1,"versionSlug":"s","versionName":"n","onProgress":"__CHANNEL__:+4294967295"})",
       R"(1 "s" "n" channel)", true},
  };
  for (const Case& c : cases) {
    // Parses the raw text, so that the spelling of a number decides its type just as in a real
    // request: 7 arrives as an integer and 7.0 as floating point.
    auto answer = call(dispatcher, c.command, json::parse(c.args));
    // The assertions stop the test on the wrong outcome, because reading the value of a failed
    // answer, or the error of a good one, is undefined.
    if (c.ok) {
      ASSERT_TRUE(answer.has_value()) << c.command << " " << c.args << ": " << answer.error();
      EXPECT_EQ(*answer, c.expected) << c.args;
    } else {
      ASSERT_FALSE(answer.has_value()) << c.command << " " << c.args << ": " << *answer;
      EXPECT_EQ(answer.error(), c.expected) << c.args;
    }
  }
}

TEST_F(DispatcherTest, MalformedChannelReferencesFailBeforeTheHandler) {
  const std::string format = ", expected a string in the `__CHANNEL__:ID` format";
  // After the exact prefix comes an optional plus and decimal digits up to 4294967295, the largest
  // 32-bit number, which the table above accepts. 4294967296 is one too many; a minus, a trailing
  // blank, hex digits or a lower-case prefix fail as well. A JSON number is refused earlier, with
  // the usual type error.
  const std::pair<json, std::string> cases[] = {
      {"progress", "invalid channel value `progress`" + format},
      {"__CHANNEL__:", "invalid channel value `__CHANNEL__:`" + format},
      {"__CHANNEL__:+", "invalid channel value `__CHANNEL__:+`" + format},
      {"__CHANNEL__:-1", "invalid channel value `__CHANNEL__:-1`" + format},
      {"__CHANNEL__:4294967296", "invalid channel value `__CHANNEL__:4294967296`" + format},
      {"__CHANNEL__:7 ", "invalid channel value `__CHANNEL__:7 `" + format},
      {"__channel__:7", "invalid channel value `__channel__:7`" + format},
      {"__CHANNEL__:0x7", "invalid channel value `__CHANNEL__:0x7`" + format},
      {7, "invalid type: integer `7`, expected a string"},
  };
  for (const auto& [value, failure] : cases) {
    // The other three arguments are valid, so the channel value alone can cause the failure.
    json args = {{"gameId", 1}, {"versionSlug", "s"}, {"versionName", "n"}, {"onProgress", value}};
    auto answer = call(dispatcher, "api_install_version", args);
    ASSERT_FALSE(answer.has_value()) << value;
    EXPECT_EQ(answer.error(), invalid("onProgress", "api_install_version", failure));
  }
  EXPECT_EQ(recorder.runs.load(), 0);
}

TEST_F(DispatcherTest, ChannelComesFromTheCallsFactoryWithItsNumber) {
  // Keeps the number it was made with, so the test can tell that the handler received the channel
  // built by its own factory.
  struct Recording : Channel {
    uint32_t id;
    explicit Recording(uint32_t i) : id(i) {}
    void send(std::string) override {}
  };
  std::vector<uint32_t> made;
  std::shared_ptr<Channel> received;
  // The handler captures the locals by reference. That works because the test waits for the answer
  // before it reads them or leaves the scope.
  Dispatcher d = make_dispatcher({command_row(
      "api_install_version", [&](CommandCall&, games::InstallVersionArgs a) -> asio::awaitable<Answer> {
        received = a.on_progress;
        co_return "null";
      })});
  json args = {{"gameId", 1}, {"versionSlug", "s"}, {"versionName", "n"}, {"onProgress", "__CHANNEL__:+42"}};
  // This call brings its own factory. The dispatcher parses "+42" and passes on the bare number
  // 42.
  auto sent = send(d, "api_install_version", args, [&](uint32_t id) {
    made.push_back(id);
    return std::make_shared<Recording>(id);
  });
  // Waiting for the answer comes first: the handler may run on another thread, and received is set
  // before it answers.
  EXPECT_EQ(*sent.answer.get(), "null");
  // Comparing the whole list also shows that the factory ran exactly once.
  EXPECT_EQ(made, std::vector<uint32_t>{42});
  ASSERT_NE(dynamic_cast<Recording*>(received.get()), nullptr);
  EXPECT_EQ(dynamic_cast<Recording*>(received.get())->id, 42u);
}

TEST_F(DispatcherTest, WebsiteUrlAnswersInPlaceAndTheOthersOnTheRuntime) {
  auto sent = send(dispatcher, "app_website_url");
  ASSERT_TRUE(sent.handled);
  // Answered before dispatch returned, on this thread.
  ASSERT_EQ(sent.answer.wait_for(std::chrono::seconds(0)), std::future_status::ready);
  {
    // The lock sits in a block of its own because the next command's handler takes the same mutex;
    // holding it across that call would block both threads for good.
    std::lock_guard lock(recorder.mutex);
    EXPECT_EQ(recorder.last_thread, std::this_thread::get_id());
  }
  // Waits for the answer, so last_thread already belongs to this command when it is read below.
  EXPECT_TRUE(call(dispatcher, "app_update_context").has_value());
  std::lock_guard lock(recorder.mutex);
  EXPECT_NE(recorder.last_thread, std::this_thread::get_id());
}

TEST_F(DispatcherTest, CommandsRunConcurrently) {
  // The first call waits until the second has run: it can only finish if both are in flight.
  auto gate = std::make_shared<std::promise<void>>();
  // Shared, because the handler and the wait lambda each hold a copy; a plain std::future can only
  // be moved.
  auto opened = gate->get_future().share();
  Dispatcher d = make_dispatcher({command_row(
      "api_get_manifest", [gate, opened](CommandCall&, games::GetManifestArgs a) -> asio::awaitable<Answer> {
        const std::string slug = a.version_slug;
        if (slug == "first") {
          // Named: g++ 12 destroys a lambda temporary inside co_await twice.
          auto wait = [opened] { opened.wait(); };
          // The blocking wait is handed to run_blocking. Waiting right here would occupy a runtime
          // thread, and with a single one the second command could never open the gate.
          co_await runtime::run_blocking(std::move(wait));
        } else {
          // Runs for any slug but "first". A promise can be set once, so this test may send just
          // one such call.
          gate->set_value();
        }
        co_return "\"" + slug + "\"";
      })});
  auto first = send(d, "api_get_manifest", {{"versionSlug", "first"}});
  auto second = send(d, "api_get_manifest", {{"versionSlug", "second"}});
  // If commands ran one after another, this get would wait forever, so a regression shows up as a
  // hang and not as a failed comparison.
  EXPECT_EQ(*first.answer.get(), "\"first\"");
  EXPECT_EQ(*second.answer.get(), "\"second\"");
}

TEST_F(DispatcherTest, HandlerErrorTextPassesUnchanged) {
  Dispatcher d =
      make_dispatcher({{"api_get_games", AsyncHandler([](CommandCall&) -> asio::awaitable<Answer> {
                          // A handler's own error gets neither the "invalid args" frame nor JSON
                          // quoting.
                          co_return std::unexpected("Sitzung abgelaufen. Bitte melde dich erneut an.");
                        })}});
  EXPECT_EQ(call(d, "api_get_games").error(), "Sitzung abgelaufen. Bitte melde dich erneut an.");
}

// Wrong rows are refused while the dispatcher is being built, not at the first call. In turn: a
// name that is no command, an async handler for an in-place command, the reverse, and the same
// command twice.
TEST_F(DispatcherTest, RowsMustMatchTheCommands) {
  auto async = AsyncHandler([](CommandCall&) -> asio::awaitable<Answer> { co_return "null"; });
  auto in_place = InPlaceHandler([](CommandCall&) -> Answer { return "null"; });
  EXPECT_THROW(make_dispatcher({{"api_get_everything", async}}), std::logic_error);
  EXPECT_THROW(make_dispatcher({{"app_website_url", async}}), std::logic_error);
  EXPECT_THROW(make_dispatcher({{"api_get_games", in_place}}), std::logic_error);
  EXPECT_THROW(make_dispatcher({{"api_get_games", async}, {"api_get_games", async}}), std::logic_error);
}

TEST(ResolverTest, AnswersOnceAndRejectsWhenDroppedUnanswered) {
  std::vector<Answer> seen;
  {
    Resolver r([&](Answer a) { seen.push_back(std::move(a)); });
    // The first answer wins: the reject after it is dropped, and the destructor at the end of the
    // block adds nothing either.
    r.resolve("1");
    r.reject("late");
  }
  {
    // Never answered, so its destructor sends the kNoAnswer error and the page is not left
    // waiting.
    Resolver dropped([&](Answer a) { seen.push_back(std::move(a)); });
  }
  // Two resolvers give two entries; a third would mean that the first one had answered again.
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(*seen[0], "1");
  EXPECT_EQ(seen[1].error(), Resolver::kNoAnswer);
}

}  // namespace
}  // namespace quorvel::ipc

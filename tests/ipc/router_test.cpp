/*
 * Plays the page: hands calls to the router and compares the JSON envelope that comes back. A call
 * has to pass the access check; plugin commands then go to the handler registered under the
 * plugin's name, the others to the dispatcher. Refusals, unknown names and bad arguments come back
 * as an envelope with "ok" false. Channel messages take their own way out and are collected beside
 * the reply.
 */
#include "ipc/router.hpp"

#include <gtest/gtest.h>

#include "ipc/local_rows.hpp"
#include "ipc_harness.hpp"

namespace quorvel::ipc {
namespace {

namespace asio = boost::asio;

class RouterTest : public ::testing::Test, public IpcHarness {
 protected:
  RouterTest() : IpcHarness("https://api.example.test/") {
    auto rows = local_command_rows();
    // A command that installs nothing: it sends three messages and then answers, which makes the
    // order of channel and reply visible.
    rows.push_back(command_row("api_install_version",
                               [](CommandCall&, games::InstallVersionArgs a) -> asio::awaitable<Answer> {
                                 for (int i = 1; i <= 3; ++i)
                                   a.on_progress->send("{\"n\":" + std::to_string(i) + "}");
                                 co_return "null";
                               }));
    router = std::make_unique<Router>(std::make_shared<Dispatcher>(make_dispatcher(std::move(rows))));
  }

  // The envelope the page would receive.
  std::string call(std::string command, std::string args = "{}", bool local = true,
                   std::string window = "main") {
    // std::function must be copyable and a promise is not, so the callback holds it through a
    // shared_ptr.
    auto promise = std::make_shared<std::promise<std::string>>();
    auto answered = promise->get_future();
    PageCall page;
    page.command = std::move(command);
    page.args_json = std::move(args);
    page.window_label = std::move(window);
    page.local = local;
    page.reply = [promise](std::string envelope) { promise->set_value(std::move(envelope)); };
    // Messages can come from the runtime's threads, hence the lock; the id in front shows which
    // channel each one used.
    page.channel = [this](uint32_t id) {
      return std::function<void(std::string)>([this, id](std::string json) {
        std::lock_guard lock(mutex);
        sent.push_back(std::to_string(id) + ":" + json);
      });
    };
    router->route(std::move(page));
    return answered.get();
  }

  std::unique_ptr<Router> router;
  std::mutex mutex;
  std::vector<std::string> sent;
};

TEST_F(RouterTest, AnswersWithTheEnvelope) {
  EXPECT_EQ(call("app_website_url"), R"({"ok":true,"value":"https://api.example.test"})");
  // The access check lets this name through, but the games rows are not loaded here, so the
  // dispatcher does not know it.
  EXPECT_EQ(call("api_get_games"), R"({"ok":false,"error":"Command api_get_games not found"})");
  EXPECT_EQ(
      call("api_set_download_dir", R"({"path":5})"),
      R"({"ok":false,"error":"invalid args `path` for command `api_set_download_dir`: invalid type: integer `5`, expected a string"})");
  // Error text is escaped as a JSON string, while an answer is already JSON and goes in as it is:
  // null, not "null".
  EXPECT_EQ(envelope(std::unexpected(std::string("a\"b\n"))), R"({"ok":false,"error":"a\"b\n"})");
  EXPECT_EQ(envelope(Answer("null")), R"({"ok":true,"value":null})");
}

TEST_F(RouterTest, RemotePagesAndOtherWindowsGetNothing) {
  EXPECT_EQ(call("app_website_url", "{}", false),
            R"({"ok":false,"error":"Command app_website_url not allowed by ACL"})");
  EXPECT_EQ(call("plugin:window|set_size", "{}", true, "other"),
            R"({"ok":false,"error":"Command plugin:window|set_size not allowed by ACL"})");
  EXPECT_EQ(call("plugin:window|set_fullscreen"),
            R"({"ok":false,"error":"Command plugin:window|set_fullscreen not allowed by ACL"})");
}

TEST_F(RouterTest, AnUnknownNameIsCutToAReadableLengthInItsErrorText) {
  // 79 ASCII bytes, then "ä" across the 80-byte mark: the cut keeps whole characters.
  const std::string name = "api_" + std::string(75, 'x') + "\xc3\xa4" + std::string(1'000'000, 'y');
  const std::string shown = "api_" + std::string(75, 'x') + "\xe2\x80\xa6";
  EXPECT_EQ(call(name), R"({"ok":false,"error":"Command )" + shown + R"( not found"})");
  // The prefix counts towards the 80 bytes: 7 for "plugin:" and 73 of the name, then the ellipsis.
  EXPECT_EQ(call("plugin:" + name), R"({"ok":false,"error":"Command plugin:)" + shown.substr(0, 73) +
                                        "\xe2\x80\xa6" + R"( not allowed by ACL"})");
  // 4 + 76 is exactly 80 bytes, which still fits and gets no ellipsis.
  const std::string exact = "api_" + std::string(76, 'z');
  EXPECT_EQ(call(exact), R"({"ok":false,"error":"Command )" + exact + R"( not found"})");
}

TEST_F(RouterTest, PluginCommandsGoToTheirPlugin) {
  // A granted command of a plugin that is not there is unknown to it.
  EXPECT_EQ(call("plugin:app|version"), R"({"ok":false,"error":"Command version not found"})");
  // The handler receives the bare command name and the grants for the call, here one.
  router->add_plugin("app", [](std::string_view command, Invocation inv, std::vector<CommandGrant> grants) {
    inv.resolver.resolve("\"" + std::string(command) + "/" + std::to_string(grants.size()) + "\"");
  });
  EXPECT_EQ(call("plugin:app|version"), R"({"ok":true,"value":"version/1"})");
}

TEST_F(RouterTest, ChannelMessagesArriveInOrderBeforeTheAnswer) {
  EXPECT_EQ(call("api_install_version",
                 R"({"gameId":1,"versionSlug":"s","versionName":"n","onProgress":"__CHANNEL__:3"})"),
            R"({"ok":true,"value":null})");
  // Nothing waits for stragglers after the reply, so all three must have arrived before it. The 3
  // in front is the number after "__CHANNEL__:".
  std::lock_guard lock(mutex);
  EXPECT_EQ(sent, (std::vector<std::string>{R"(3:{"n":1})", R"(3:{"n":2})", R"(3:{"n":3})"}));
}

// The text is treated like an empty object, so the complaint is about the missing key and not
// about the JSON.
TEST_F(RouterTest, UnreadableArgumentsCountAsNoKeys) {
  EXPECT_EQ(
      call("api_set_download_dir", "{not json"),
      R"({"ok":false,"error":"invalid args `path` for command `api_set_download_dir`: command api_set_download_dir missing required key path"})");
}

}  // namespace
}  // namespace quorvel::ipc

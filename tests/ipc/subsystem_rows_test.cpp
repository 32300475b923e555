/*
 * Checks the command rows that other subsystems bring along. The quit command is run through a
 * dispatcher with and without an application to end; for the account rows only the list of names
 * is compared, as it depends on the hooks passed in.
 */
#include "account/command_rows.hpp"
#include "games/command_rows.hpp"

#include <gtest/gtest.h>

#include "ipc_harness.hpp"

namespace quorvel::ipc {
namespace {

class SubsystemRowsTest : public ::testing::Test, public IpcHarness {
 protected:
  Dispatcher dispatcher = make_dispatcher(games::games_command_rows());

  // The harness's send() passes no AppControl, so this builds the invocation itself.
  Answer call_with(std::string command, std::shared_ptr<AppControl> app) {
    auto promise = std::make_shared<std::promise<Answer>>();
    auto answer = promise->get_future();
    Invocation inv{std::move(command), nlohmann::json::object(),
                   Resolver([promise](Answer a) { promise->set_value(std::move(a)); }), nullptr,
                   std::move(app)};
    EXPECT_TRUE(dispatcher.dispatch(std::move(inv)));
    return answer.get();
  }
};

TEST_F(SubsystemRowsTest, QuitEndsTheApplicationWithCodeZero) {
  std::vector<int> codes;
  // The callback writes into codes, so codes must outlive its last call. It is read as soon as the
  // answer is in, so the command has to ask for the exit before it answers.
  auto app = std::make_shared<FunctionAppControl>([&](int code) { codes.push_back(code); }, nullptr);
  EXPECT_EQ(*call_with("app_quit", app), "null");
  EXPECT_EQ(codes, std::vector<int>{0});
}

TEST_F(SubsystemRowsTest, QuitWithoutTheApplicationSaysSo) {
  auto answer = call_with("app_quit", nullptr);
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(), "Die Anwendung ist nicht erreichbar");
}

TEST_F(SubsystemRowsTest, AccountRowsNeedTheirHooks) {
  auto names = [](const std::vector<CommandRow>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.emplace_back(r.name);
    return out;
  };
  // Without hooks the login and logout rows are left out altogether; with both hooks they follow
  // the other two.
  EXPECT_EQ(names(account::account_command_rows({})),
            (std::vector<std::string>{"api_get_current_user", "api_check_session"}));
  account::AccountHooks hooks{[](std::string) { return std::expected<void, std::string>{}; },
                              [](app::AppState&) -> boost::asio::awaitable<void> { co_return; }};
  EXPECT_EQ(names(account::account_command_rows(hooks)),
            (std::vector<std::string>{"api_get_current_user", "api_check_session", "api_login_browser",
                                      "api_logout"}));
}

}  // namespace
}  // namespace quorvel::ipc

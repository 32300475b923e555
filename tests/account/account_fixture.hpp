/*
 * Builds the whole state in one constructor, so a test passes a base URL and, to start signed in,
 * a token, and afterwards reads the outcome through token_file and bearer.
 */
#pragma once
// An application state for the account commands: a real HTTP client against a test
// server on 127.0.0.1 and the token file in a temporary folder, no secret store.
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <optional>
#include <string>

#include "api/configuration.hpp"
#include "app/app_state.hpp"
#include "runtime/runtime.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::account::test {

struct AccountFixture {
  testing::ScopedEnv env;
  testing::TempDir dir;
  runtime::Runtime rt{4, 4};
  app::AppState state;

  explicit AccountFixture(const std::string& base_url, std::optional<std::string> token = {}) {
    // Points the session bus at a socket path that does not exist, so a test cannot reach the
    // desktop's own secret store.
    env.set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
    api::Configuration config = api::default_configuration();
    config.base_path = base_url;
    config.user_agent = std::string(api::kUserAgent);
    config.client = *api::HttpClient::create({});
    // The token is set in memory and no file is written, so a token file found later comes from
    // the code under test.
    config.bearer_access_token = token;
    auto client = std::make_shared<api::ApiClient>(
        api::ApiClient{dir / "config" / "auth_token",
                       std::make_shared<runtime::Locked<api::Configuration>>(std::move(config))});
    state = app::AppState{
        .api_base_url = base_url,
        .config_path = dir / "config" / "config.json",
        .api = std::move(client),
        .download_dir = std::make_shared<runtime::Locked<std::filesystem::path>>(dir / "games"),
        .config = std::make_shared<runtime::Locked<app::AppConfig>>(),
        .running_games = std::make_shared<runtime::Locked<app::RunningGames>>(),
        .pending_login = std::make_shared<runtime::Locked<app::PendingLogin>>(),
        .config_save = std::make_shared<runtime::AsyncMutex>(),
    };
  }

  std::filesystem::path token_file() const { return state.api->token_file; }

  // Copies the token out under the configuration's lock. The lambda's closure must outlive its
  // coroutine; it does, as a temporary of the expression in which block_on waits.
  std::optional<std::string> bearer() {
    return rt.block_on([this]() -> boost::asio::awaitable<std::optional<std::string>> {
      co_return (*co_await state.api->config->lock()).bearer_access_token;
    }());
  }
};

}  // namespace quorvel::account::test

/*
 * Builds the shared application state and changes its configuration. Each part that can change
 * sits behind its own shared lock, so copies of the state see the same values. A change is applied
 * in memory first, then its copy goes to disk.
 */
#include "app/app_state.hpp"

namespace quorvel::app {

AppState make_app_state(std::string api_base_url, std::filesystem::path config_path,
                        std::shared_ptr<api::ApiClient> api, std::filesystem::path download_dir,
                        AppConfig config) {
  return AppState{
      .api_base_url = std::move(api_base_url),
      .config_path = std::move(config_path),
      .api = std::move(api),
      .download_dir = std::make_shared<runtime::Locked<std::filesystem::path>>(std::move(download_dir)),
      .config = std::make_shared<runtime::Locked<AppConfig>>(std::move(config)),
      .running_games = std::make_shared<runtime::Locked<RunningGames>>(),
      .pending_login = std::make_shared<runtime::Locked<PendingLogin>>(),
      .config_save = std::make_shared<runtime::AsyncMutex>(),
  };
}

boost::asio::awaitable<std::expected<void, std::string>> update_config(
    AppState& state, std::function<void(AppConfig&)> change) {
  auto save_guard = co_await state.config_save->lock();
  AppConfig copy;
  {
    // The inner scope frees the configuration before the file is written, so others wait only for
    // the change and the copy.
    auto config = co_await state.config->lock();
    change(*config);
    copy = *config;
  }
  co_return co_await save_config(state.config_path, std::move(copy));
}

}  // namespace quorvel::app

#pragma once
// The one application state every command receives.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "api/configuration.hpp"
#include "app/app_config.hpp"
#include "runtime/async_mutex.hpp"

namespace quorvel::app {

// Game id -> id of the game's open play session.
using RunningGames = std::unordered_map<int64_t, int64_t>;

// The cancel handle of a browser login that is waiting; dropping or replacing it ends
// that login (the account subsystem puts its own handle type behind it).
using PendingLogin = std::optional<std::shared_ptr<void>>;

struct AppState {
  std::string api_base_url;
  std::filesystem::path config_path;
  std::shared_ptr<api::ApiClient> api;
  std::shared_ptr<runtime::Locked<std::filesystem::path>> download_dir;
  std::shared_ptr<runtime::Locked<AppConfig>> config;
  std::shared_ptr<runtime::Locked<RunningGames>> running_games;
  std::shared_ptr<runtime::Locked<PendingLogin>> pending_login;
  // Held from taking the copy of the configuration until its file is renamed into place,
  // so an older copy can never land after a newer one. Taken before `config`.
  std::shared_ptr<runtime::AsyncMutex> config_save;
};

AppState make_app_state(std::string api_base_url, std::filesystem::path config_path,
                        std::shared_ptr<api::ApiClient> api, std::filesystem::path download_dir,
                        AppConfig config);

// Changes the configuration under its lock and saves the changed copy to config_path.
// The change stays in memory when the save fails (the caller reports the text).
boost::asio::awaitable<std::expected<void, std::string>> update_config(
    AppState& state, std::function<void(AppConfig&)> change);

}  // namespace quorvel::app

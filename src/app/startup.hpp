#pragma once
// The start-up step: settles config.json and the download directory before any window
// exists. It cannot fail: every problem is a warning and a fallback.
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "app/app_config.hpp"
#include "app/download_dir.hpp"

namespace quorvel::app {

struct StartupState {
  std::filesystem::path config_path;
  AppConfig config;
  std::filesystem::path download_dir;
};

boost::asio::awaitable<StartupState> load_startup_state(WarningSink warn);

// API_BASE_URL when set and valid UTF-8 (unchanged, even empty), else the built-in URL.
std::string api_base_url_from_env();

}  // namespace quorvel::app

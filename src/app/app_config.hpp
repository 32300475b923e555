#pragma once
// config.json: the chosen download directory and the installed game versions.
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "api/json/read_error.hpp"

namespace quorvel::app {

struct InstalledVersion {
  std::string server;
  int64_t game_id = 0;
  std::string platform;
  std::string version_slug;
  std::string version_name;
  std::filesystem::path path;

  bool operator==(const InstalledVersion&) const = default;
};

struct AppConfig {
  std::optional<std::filesystem::path> download_dir;
  std::vector<InstalledVersion> installs;

  bool operator==(const AppConfig&) const = default;
};

std::filesystem::path config_file_path();

// The bytes of a whole config.json; fails with the reader's text and position.
std::expected<AppConfig, api::json::ReadError> parse_app_config(std::string_view bytes);

// The pretty form: two blanks per level, no line end at the end.
std::expected<std::string, std::string> write_app_config(const AppConfig& config);

// Compact form of the answer of api_get_installed_versions.
std::expected<std::string, std::string> json_write_installed_versions(
    const std::vector<InstalledVersion>& versions);

// A real config.json is a few MiB at most, even with thousands of installed versions; a
// larger file is refused unread rather than held in memory whole.
inline constexpr size_t kConfigFileLimit = 64 * 1024 * 1024;

// Default config when the file (or its folder) is missing; else a German failure text. Only
// a regular file of at most kConfigFileLimit bytes is read.
boost::asio::awaitable<std::expected<AppConfig, std::string>> load_config(std::filesystem::path path);

// Writes "<name>.json.tmp", flushes it to disk and renames it over the target.
boost::asio::awaitable<std::expected<void, std::string>> save_config(std::filesystem::path path,
                                                                     AppConfig config);

}  // namespace quorvel::app

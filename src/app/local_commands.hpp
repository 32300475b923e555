#pragma once
// The commands the application core answers itself, without the server.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "app/view_json.hpp"

namespace quorvel::app {

// What the web UI needs before it offers a launcher update.
struct UpdateContext {
  std::string install_kind;  // "deb", "appimage", "nsis" or "other"
  bool game_running = false;

  bool operator==(const UpdateContext&) const = default;

  static constexpr auto json_fields() {
    using V = UpdateContext;
    return std::tuple{json_field("installKind", &V::install_kind),
                      json_field("gameRunning", &V::game_running)};
  }
};

// {"installKind":"...","gameRunning":true|false}
std::string json_write_update_context(const UpdateContext& context);

inline constexpr size_t kPackageKindMarkerSize = 27;

// The executable's package-kind marker as it stands in the running file.
std::string package_kind_marker();

// The package kind a 27-character marker names: its last three characters DEB, APP or NSS
// give "deb", "appimage" or "nsis"; RPM, MSI and any other text give "other".
std::string install_kind_from_marker(std::string_view marker);

// app_website_url: the base URL without its trailing "/" characters. Takes no lock.
std::string website_url(const AppState& state);

// app_update_context
boost::asio::awaitable<UpdateContext> update_context(AppState& state);

// api_get_download_dir: the folder as text, invalid UTF-8 replaced by U+FFFD.
boost::asio::awaitable<std::string> get_download_dir(AppState& state);

// api_set_download_dir: checks the path before anything is created, creates it, stores its
// canonical form in the state and in config.json. Nothing changes when a step before the
// save fails.
boost::asio::awaitable<std::expected<void, std::string>> set_download_dir(AppState& state, std::string path);

// Bytes as UTF-8 text, each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace quorvel::app

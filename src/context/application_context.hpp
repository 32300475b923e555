#pragma once
// The fixed description of the application that the desktop shell starts from: identity,
// the one window, the web view's security settings, the plugins' settings, the assets.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/asset_table.hpp"
#include "context/semver.hpp"

namespace quorvel::context {

inline constexpr std::string_view kProductName = "Quorvel";
inline constexpr std::string_view kMainWindowLabel = "main";
inline constexpr std::string_view kMainWindowTitle = "Quorvel Game Launcher";

// The page may load only what it ships, plus pictures from the game server. The bridge can
// install and start programs, so script that was injected must never run.
inline constexpr std::string_view kContentSecurityPolicy =
    "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: https: http://127.0.0.1:* http://localhost:*; font-src 'self'; "
    "connect-src 'self'; object-src 'none'; base-uri 'none'; form-action 'none'; "
    "frame-ancestors 'none'";

struct WindowSettings {
  std::string label;
  std::string url;  // a page of the asset table
  std::string title;
  double width = 800.0;  // logical pixels
  double height = 600.0;
  std::optional<double> x, y;
  bool center = false;
  std::optional<double> min_width, min_height, max_width, max_height;
  bool create = true;
  bool decorations = false;  // the web UI draws its own title bar
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool focus = true;
  bool focusable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool transparent = false;
  bool always_on_top = false;
  bool always_on_bottom = false;
  bool visible_on_all_workspaces = false;
  bool skip_taskbar = false;
  bool content_protected = false;
  bool shadow = true;
  bool drag_drop = true;
  bool incognito = false;
  bool zoom_hotkeys = false;
  bool browser_extensions = false;
  bool https_scheme = false;
  bool javascript_disabled = false;
  bool link_previews = true;
  bool autofill = true;
};

struct SecuritySettings {
  std::string content_security_policy;  // sent with every page-scheme answer
  bool freeze_prototype = false;
};

enum class WindowsInstallMode { BasicUi, Quiet, Passive };

struct UpdaterSettings {
  std::vector<std::string> endpoints;  // release feeds
  std::string public_key;              // base64 of the minisign public-key file
  WindowsInstallMode windows_install_mode = WindowsInstallMode::Passive;
};

// Only the updater has settings; the other plugins run with their defaults.
struct PluginSettings {
  UpdaterSettings updater;
};

struct Configuration {
  std::string product_name;
  std::string version;
  std::string identifier;  // reverse-domain; names the single-instance objects
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  PluginSettings plugins;
};

struct ProductInfo {
  std::string name;
  SemVer version;
  std::string description;
  std::string package_name;
};

struct ApplicationContext {
  Configuration config;
  ProductInfo product;
  AssetTable assets;

  // The window entry with this label, if the context declares one.
  const WindowSettings* window(std::string_view label) const;
};

// Product info for a version text; throws std::invalid_argument when the text is not a
// semantic version, which is a broken build.
ProductInfo product_info_for(std::string_view version_text);

// Everything but the assets comes from constants and build settings. Throws only on a
// broken build (see product_info_for); start-up treats that as fatal.
ApplicationContext build_context(AssetTable assets);

}  // namespace quorvel::context

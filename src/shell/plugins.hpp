#pragma once
// The shell's built-in plugin commands ("plugin:<plugin>|<command>" after the permission
// check): app, window, event, dialog, opener and process, and the window events the page hears of
// (focus changes, close requests). Toolkit-neutral: it drives windows through AppWindow.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "shell/texts.hpp"
#include "shell/window.hpp"

namespace quorvel::shell {

inline constexpr std::string_view kFocusChangedEvent = "quorvel://focus-changed";
inline constexpr std::string_view kCloseRequestedEvent = "quorvel://close-requested";

// The JSON text of a command's result, or its one error text.
using PluginAnswer = std::expected<std::string, std::string>;

struct PluginCall {
  std::string plugin;   // "window" of "plugin:window|set_size"
  std::string command;  // "set_size"
  nlohmann::json args = nlohmann::json::object();
  std::string window_label;  // the calling page's window
  // Called once, on the main thread.
  std::function<void(PluginAnswer)> answer;
};

// What the plugins reach of the running application.
class PluginHost {
 public:
  virtual ~PluginHost() = default;
  virtual std::shared_ptr<AppWindow> app_window(std::string_view label) = 0;
  virtual bool has_tray_icon() = 0;
  // Stops every play session, then exits with 0 (the same road as "Beenden" in the tray).
  virtual void quit() = 0;
  // window.__QUORVEL_BRIDGE__.emit(event, payload) in the pages.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
  // Hands a checked address to the system's default handler.
  virtual Done launch_url(const std::string& url) = 0;
  // Frees the single-instance name, before the launcher starts itself again.
  virtual void release_single_instance() = 0;
  // Takes the name back when that start failed; an error text when it cannot.
  virtual std::expected<void, std::string> reclaim_single_instance() = 0;
};

struct AppInfo {
  std::string name;
  std::string version;
  std::string identifier;
  // How this build was installed ("deb", "appimage", "nsis" or "other"): what a restart starts.
  std::string install_kind = "other";
};

class Plugins {
 public:
  explicit Plugins(AppInfo info) : info_(std::move(info)) {}

  // Null while the application does not run; calls then fail.
  void set_host(PluginHost* host) { host_ = host; }

  // Main thread. Answers every call exactly once.
  void call(PluginCall call);

  // Main thread: an event of one of the application's windows.
  void window_event(AppWindow& window, WindowEvent event);

 private:
  struct Listener {
    uint64_t id;
    std::string window_label;
    uint64_t page_load;
    std::string event;
  };

  PluginAnswer app_command(const PluginCall& call);
  PluginAnswer window_command(const PluginCall& call, AppWindow& window);
  PluginAnswer event_command(const PluginCall& call, AppWindow& window);
  void dialog_command(PluginCall call, AppWindow& window);
  PluginAnswer opener_command(const PluginCall& call);

  bool page_listens(AppWindow& window, std::string_view event);
  void request_close(AppWindow& window);
  void close_without_page(AppWindow& window);

  AppInfo info_;
  PluginHost* host_ = nullptr;
  uint64_t next_listener_ = 1;
  std::vector<Listener> listeners_;
  bool close_dialog_open_ = false;
};

}  // namespace quorvel::shell

#pragma once
// Inside the shell: what every AppHandle shares while the application runs. The tray, the
// second start and the plugin commands reach the backend's windows through it.
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "context/application_context.hpp"
#include "shell/backend.hpp"
#include "shell/plugins.hpp"
#include "shell/shell.hpp"
#include "shell/single_instance.hpp"
#include "shell/tray.hpp"

namespace quorvel::shell::detail {

struct AppCore final : TrayApp, PluginHost {
  std::mutex mutex;
  Backend* backend = nullptr;  // set while the event loop can run; guarded by `mutex` off the main thread

  // Main thread only.
  const context::ApplicationContext* ctx = nullptr;
  QuitTask quit_task;
  std::string install_kind = "other";
  Plugins plugins{AppInfo{}};
  std::unique_ptr<Tray> tray;
  std::vector<WindowEventHandler> window_handlers;
  std::optional<InstanceGuard> instance;
  std::weak_ptr<AppCore> self;

  AppHandle handle() { return AppHandle(self.lock()); }
  void window_event(AppWindow& window, WindowEvent event);

  // TrayApp
  std::shared_ptr<TrayWindow> window(std::string_view label) override;
  std::shared_ptr<TrayWindow> any_window() override;
  bool has_tray_icon() override;
  void spawn_quit() override;

  // PluginHost
  std::shared_ptr<AppWindow> app_window(std::string_view label) override;
  void quit() override { spawn_quit(); }
  void emit(std::string_view event, std::string payload_json) override;
  Done launch_url(const std::string& url) override;
  void release_single_instance() override;
  std::expected<void, std::string> reclaim_single_instance() override;
};

// Runs `task` on the main thread: now when called there, else from the main loop.
void on_main_thread(std::function<void()> task);

}  // namespace quorvel::shell::detail

/*
 * Passes requests from the tray, the plugins and window events on to the backend, the quit task
 * and the single-instance guard. While no backend is set, window lookups give null and emitted
 * events are dropped. Quit requests from windows and plugins meet in spawn_quit.
 */
#include "shell/app_core.hpp"

#include <glib.h>

#include "shell/opener.hpp"

namespace quorvel::shell::detail {

void on_main_thread(std::function<void()> task) {
  // The task is moved to the heap because this call may return before the main loop runs it; the
  // last callback deletes it.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(task)),
      [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

void AppCore::window_event(AppWindow& window, WindowEvent event) {
  plugins.window_event(window, event);
  // Iterates over a copy, so a handler that registers another cannot invalidate the loop.
  for (auto& handler : std::vector<WindowEventHandler>(window_handlers)) handler(window, event);
  if (event == WindowEvent::QuitRequested) spawn_quit();
}

std::shared_ptr<TrayWindow> AppCore::window(std::string_view label) { return app_window(label); }

std::shared_ptr<AppWindow> AppCore::app_window(std::string_view label) {
  return backend ? backend->window(label) : nullptr;
}

std::shared_ptr<TrayWindow> AppCore::any_window() { return backend ? backend->any_window() : nullptr; }

bool AppCore::has_tray_icon() { return tray && tray->shown(); }

void AppCore::spawn_quit() {
  // A set quit task takes over the exit; exit(0) is reached only without one.
  if (quit_task) return quit_task(handle());
  handle().exit(0);
}

void AppCore::emit(std::string_view event, std::string payload_json) {
  if (backend) backend->emit(event, std::move(payload_json));
}

void AppCore::release_single_instance() {
  if (instance) instance->release();
}

std::expected<void, std::string> AppCore::reclaim_single_instance() {
  if (!instance) return {};
  return instance->reclaim();
}

Done AppCore::launch_url(const std::string& url) { return launch_default_handler(url); }

}  // namespace quorvel::shell::detail

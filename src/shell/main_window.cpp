/*
 * Moves the main window between the screen, the task bar and the tray. Tray menu, tray icon and
 * second start all lead to bring_window_forward, while losing focus through minimizing leads to
 * hide_window. A missing window is skipped silently.
 */
#include "shell/main_window.hpp"

#include "context/application_context.hpp"

namespace quorvel::shell {

// Both names are looked up as labels, the title first; null if the application has no window at
// all.
std::shared_ptr<TrayWindow> main_window(TrayApp& app) {
  if (auto w = app.window(context::kMainWindowTitle)) return w;
  if (auto w = app.window(context::kMainWindowLabel)) return w;
  return app.any_window();
}

void bring_window_forward(TrayWindow& window) {
  (void)window.set_skip_taskbar(false);
  (void)window.unminimize();
  (void)window.show();
  (void)window.set_focus();
}

std::expected<void, std::string> hide_window(TrayWindow& window, bool tray_icon_shown) {
  if (!tray_icon_shown) {
    (void)window.set_skip_taskbar(false);
    return window.minimize();
  }
  (void)window.set_skip_taskbar(true);
  return window.hide();
}

namespace {

void bring_main_window_forward(TrayApp& app) {
  if (auto w = main_window(app)) bring_window_forward(*w);
}

}  // namespace

void on_tray_menu_event(TrayApp& app, std::string_view id) {
  if (id == kTrayShowId) {
    bring_main_window_forward(app);
  } else if (id == kTrayQuitId) {
    app.spawn_quit();
  }
}

void on_tray_icon_event(TrayApp& app, const TrayIconEvent& event) {
  // Only the release of the left button counts, so one click with its press and release acts once.
  if (event.kind == TrayIconEvent::Kind::Click && event.button == MouseButton::Left &&
      event.state == ButtonState::Up) {
    bring_main_window_forward(app);
  }
}

void on_second_instance(TrayApp& app, const std::vector<std::string>&, std::string_view) {
  bring_main_window_forward(app);
}

void on_main_window_event(TrayApp& app, TrayWindow& window, WindowEvent event) {
  if (event != WindowEvent::FocusLost) return;
  // Minimizing is noticed through the loss of focus; a state that cannot be read counts as not
  // minimized.
  auto minimized = window.is_minimized();
  if (!minimized || !*minimized) return;
  // Without a tray icon a hidden window could only come back through a second start, so it
  // stays on the task bar.
  if (!app.has_tray_icon()) return;
  (void)hide_window(window, true);
}

}  // namespace quorvel::shell

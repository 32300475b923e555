#pragma once
// The tray icon: an Ayatana AppIndicator (StatusNotifierItem) while a StatusNotifier host
// shows it, else a GtkStatusIcon in an XEmbed system tray. Main thread only.
#include <gtk/gtk.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "context/application_context.hpp"
#include "shell/main_window.hpp"

namespace quorvel::shell {

class Tray {
 public:
  // `menu` is shown by the host (or on the status icon's menu button); `on_icon` hears the
  // status icon's presses and releases (a StatusNotifier host sends none). When neither kind
  // of tray is there, `on_missing` runs once with the cause.
  Tray(const context::ApplicationContext& ctx, GtkMenu* menu,
       std::function<void(const TrayIconEvent&)> on_icon, std::function<void(std::string)> on_missing);
  ~Tray();
  Tray(const Tray&) = delete;
  Tray& operator=(const Tray&) = delete;

  // True while a host or a system tray shows the icon.
  bool shown() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel::shell

#pragma once
// A window of the application as the plugin commands drive it. The GTK backend implements
// it; tests use fakes. Every call happens on the main thread.
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "shell/main_window.hpp"

namespace quorvel::shell {

// The monitor under a window: its scale factor and its work area (the screen without
// panels) in physical pixels.
struct MonitorInfo {
  double scale_factor = 1.0;
  int x = 0, y = 0, width = 0, height = 0;
};

struct MessageDialogSpec {
  std::string title;
  std::string message;
  std::vector<std::string> buttons;  // labels as shown, first first
};

struct OpenDialogSpec {
  std::optional<std::string> title;
  bool directory = false;
  bool multiple = false;
  std::optional<std::string> default_path;
};

using Done = std::expected<void, std::string>;

class AppWindow : public TrayWindow {
 public:
  virtual std::string label() const = 0;
  // Counts the page loads of the window's view; what a page registered ends with its load.
  virtual uint64_t page_load() const = 0;

  virtual std::optional<MonitorInfo> current_monitor() = 0;
  // Logical pixels.
  virtual Done set_min_size(double width, double height) = 0;
  virtual Done set_size(double width, double height) = 0;
  virtual Done center() = 0;
  virtual Done toggle_maximize() = 0;
  // The title bar's double press: only for a window that may be maximised.
  virtual Done internal_toggle_maximize() = 0;
  // Moves the window with the pointer, from the last button press on its view.
  virtual Done start_dragging() = 0;

  // Runs `script` in the page; `done` learns whether it ran and answered true.
  virtual void run_page_check(std::string script, std::function<void(bool)> done) = 0;

  // Modal to this window; `done` gets the pressed button's label, or nothing when the box
  // was closed without a choice.
  virtual void message_dialog(MessageDialogSpec spec,
                              std::function<void(std::optional<std::string>)> done) = 0;
  // `done` gets the chosen paths, or nothing when cancelled.
  virtual void open_dialog(OpenDialogSpec spec,
                           std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
};

using WindowEventHandler = std::function<void(AppWindow&, WindowEvent)>;

}  // namespace quorvel::shell

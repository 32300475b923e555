#pragma once
// AppWindow over a GTK window and its web view.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <functional>
#include <memory>

#include "context/application_context.hpp"
#include "shell/texts.hpp"
#include "shell/window.hpp"

namespace quorvel::shell {

class GtkAppWindow final : public AppWindow, public std::enable_shared_from_this<GtkAppWindow> {
 public:
  // `view` may be null (a window without a page). Events go to `on_event` on the main thread;
  // the window's own close (the system's close, Alt+F4) becomes CloseRequested and does not
  // close it.
  GtkAppWindow(GtkWindow* window, WebKitWebView* view, const context::WindowSettings& settings,
               WindowEventHandler on_event);
  ~GtkAppWindow() override;
  GtkAppWindow(const GtkAppWindow&) = delete;
  GtkAppWindow& operator=(const GtkAppWindow&) = delete;

  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* view() const { return view_; }

  std::string label() const override { return label_; }
  uint64_t page_load() const override { return page_load_; }

  std::expected<bool, std::string> is_minimized() override;
  Done set_skip_taskbar(bool skip) override;
  Done unminimize() override;
  Done show() override;
  Done hide() override;
  Done set_focus() override;

  std::optional<MonitorInfo> current_monitor() override;
  Done set_min_size(double width, double height) override;
  Done set_size(double width, double height) override;
  Done center() override;
  Done minimize() override;
  Done toggle_maximize() override;
  Done internal_toggle_maximize() override;
  Done start_dragging() override;

  void run_page_check(std::string script, std::function<void(bool)> done) override;
  void message_dialog(MessageDialogSpec spec, std::function<void(std::optional<std::string>)> done) override;
  void open_dialog(OpenDialogSpec spec,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override;

 private:
  static gboolean on_focus_in(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_focus_out(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton*, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_destroy(GtkWidget*, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self);
  void event(WindowEvent e);
  void apply_hints();
  Done gone() const;

  GtkWindow* window_;
  WebKitWebView* view_;
  std::string label_;
  bool maximizable_;
  WindowEventHandler on_event_;
  uint64_t page_load_ = 0;
  GdkEvent* last_press_ = nullptr;
  std::optional<double> min_w_, min_h_, max_w_, max_h_;
  // The size asked for last: a resize takes effect only when the window system confirms it,
  // and centring right after it must use the new size.
  std::optional<std::pair<int, int>> pending_size_;
  // When the page was last reloaded after its web process died: a second death soon after
  // asks the player instead of reloading in a loop.
  std::optional<std::chrono::steady_clock::time_point> reloaded_after_failure_;
};

// The box that names a page that died twice in a row (its texts are in shell/texts.hpp).
std::string page_failed_message(WebKitWebProcessTerminationReason reason);

}  // namespace quorvel::shell

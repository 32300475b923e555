/*
 * Carries out window operations through GTK and WebKit and turns their signals into WindowEvents.
 * The signal handlers hold a raw pointer to the object, so both the destructor and on_destroy
 * disconnect them. Once GTK has destroyed the window, window_ and view_ are null and the
 * operations that return Done give an error. Dialogs and script checks are asynchronous: a small
 * heap object carries the caller's callback until the answer comes. Some calls leave state for
 * later ones: set_size keeps a pending size for center, and a button press is kept for
 * start_dragging.
 */
#include "shell/gtk_window.hpp"

#include <algorithm>
#include <cmath>

namespace quorvel::shell {

namespace {

// Rounds to the nearest whole pixel, halves away from zero: 100.5 gives 101, where a plain cast
// would give 100.
int px(double logical) { return static_cast<int>(std::lround(logical)); }

struct ScriptCheck {
  std::function<void(bool)> done;
};

// Takes ownership of the ScriptCheck made in run_page_check. Only a JavaScript boolean true counts
// as true; a failed script, or a truthy value such as 1 or "yes", gives false.
void script_checked(GObject* view, GAsyncResult* result, gpointer data) {
  std::unique_ptr<ScriptCheck> check(static_cast<ScriptCheck*>(data));
  g_autoptr(GError) error = nullptr;
  g_autoptr(JSCValue) value =
      webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
  bool taken = value && jsc_value_is_boolean(value) && jsc_value_to_boolean(value);
  check->done(taken);
}

// Belongs to the dialog's "response" handler and lives as long as that connection. The flag makes
// sure that done runs once, whether a button or the end of the dialog comes first.
struct MessageBox {
  std::vector<std::string> labels;
  std::function<void(std::optional<std::string>)> done;
  bool answered = false;
};

// Response numbers from 0 up are indexes into labels, as message_dialog assigned them. GTK's own
// responses are negative, so closing the box gives no label: with two buttons, 1 gives the second
// label and GTK_RESPONSE_DELETE_EVENT gives nullopt.
void message_answered(GtkDialog* dialog, gint response, gpointer data) {
  auto* box = static_cast<MessageBox*>(data);
  if (box->answered) return;
  // Set before done runs and the dialog is destroyed, because destroying it releases the handler's
  // data through message_box_gone, which would otherwise answer a second time.
  box->answered = true;
  std::optional<std::string> label;
  if (response >= 0 && static_cast<size_t>(response) < box->labels.size()) label = box->labels[response];
  box->done(std::move(label));
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

// Also when the box goes with its window before anyone chose: the page must not wait forever.
void message_box_gone(gpointer data, GClosure*) {
  // The box is freed here and not in message_answered, so it stays valid while that handler is
  // still using it.
  std::unique_ptr<MessageBox> box(static_cast<MessageBox*>(data));
  if (!box->answered) box->done(std::nullopt);
}

struct FileBox {
  std::function<void(std::optional<std::vector<std::string>>)> done;
};

// Answers the caller and releases both the FileBox and the chooser that open_dialog created. Any
// response other than accept gives nullopt.
void file_answered(GtkNativeDialog* native, gint response, gpointer data) {
  std::unique_ptr<FileBox> box(static_cast<FileBox*>(data));
  std::optional<std::vector<std::string>> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    // Makes an accepted choice a list even if no name follows, so that it stays distinct from
    // nullopt.
    paths.emplace();
    GSList* names = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(native));
    for (GSList* n = names; n; n = n->next) paths->push_back(static_cast<char*>(n->data));
    // The list and its strings belong to the caller; push_back has already copied the text.
    g_slist_free_full(names, g_free);
  }
  // The box is freed when this function ends, so the handler that points to it must go first.
  g_signal_handlers_disconnect_by_data(native, data);
  g_object_unref(native);
  box->done(std::move(paths));
}

}  // namespace

GtkAppWindow::GtkAppWindow(GtkWindow* window, WebKitWebView* view, const context::WindowSettings& s,
                           WindowEventHandler on_event)
    : window_(window),
      view_(view),
      label_(s.label),
      maximizable_(s.maximizable),
      on_event_(std::move(on_event)),
      min_w_(s.min_width),
      min_h_(s.min_height),
      max_w_(s.max_width),
      max_h_(s.max_height) {
  // The handlers get a plain pointer and hold no reference, so connecting them does not keep this
  // object alive.
  g_signal_connect(window_, "focus-in-event", G_CALLBACK(on_focus_in), this);
  g_signal_connect(window_, "focus-out-event", G_CALLBACK(on_focus_out), this);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "configure-event",
                   G_CALLBACK(+[](GtkWidget*, GdkEventConfigure* e, gpointer self) {
                     auto* w = static_cast<GtkAppWindow*>(self);
                     // The requested size stops being pending only when the window system reports
                     // exactly that width and height; a configure event with another size leaves
                     // it in place.
                     if (w->pending_size_ && w->pending_size_->first == e->width &&
                         w->pending_size_->second == e->height) {
                       w->pending_size_.reset();
                     }
                     // FALSE lets GTK go on with its own handling of the event.
                     return FALSE;
                   }),
                   this);
  if (view_) {
    g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
    g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  }
}

// Disconnects the handlers so that no later signal reaches a deleted object. The GTK window itself
// is not destroyed here, and after on_destroy both pointers are null and there is nothing to
// disconnect.
GtkAppWindow::~GtkAppWindow() {
  if (window_) g_signal_handlers_disconnect_by_data(window_, this);
  if (view_) g_signal_handlers_disconnect_by_data(view_, this);
  if (last_press_) gdk_event_free(last_press_);
}

Done GtkAppWindow::gone() const { return std::unexpected("the window is gone"); }

// Needs the object to be owned by a shared_ptr by the time a signal fires, since shared_from_this
// throws otherwise. Without a handler the event is dropped.
void GtkAppWindow::event(WindowEvent e) {
  // The handler may drop the last other reference.
  auto keep = shared_from_this();
  if (on_event_) on_event_(*this, e);
}

gboolean GtkAppWindow::on_focus_in(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkAppWindow*>(self)->event(WindowEvent::FocusGained);
  return FALSE;
}

gboolean GtkAppWindow::on_focus_out(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkAppWindow*>(self)->event(WindowEvent::FocusLost);
  return FALSE;
}

// TRUE stops GTK's default answer to a close request, which is to destroy the window.
gboolean GtkAppWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  static_cast<GtkAppWindow*>(self)->event(WindowEvent::CloseRequested);
  return TRUE;  // the page (or the shell's own box) decides
}

// Keeps a copy of the latest press for start_dragging, because the event itself is only valid
// during the signal. The extra events GDK sends for double and triple clicks are skipped; the
// plain press before them is already stored. FALSE lets the web view handle the click as well.
gboolean GtkAppWindow::on_button_press(GtkWidget*, GdkEventButton* e, gpointer self) {
  auto* w = static_cast<GtkAppWindow*>(self);
  if (e->type == GDK_BUTTON_PRESS) {
    if (w->last_press_) gdk_event_free(w->last_press_);
    w->last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(e));
  }
  return FALSE;
}

// Counts committed loads, so the number changes when a new page, or the same one after a reload,
// replaces the current one. Loads that merely start or get redirected do not count.
void GtkAppWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent e, gpointer self) {
  if (e == WEBKIT_LOAD_COMMITTED) ++static_cast<GtkAppWindow*>(self)->page_load_;
}

// A reason that is neither the memory limit nor an end through the API is reported as a crash.
std::string page_failed_message(WebKitWebProcessTerminationReason reason) {
  std::string_view cause = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? kWebProcessOutOfMemory
                           : reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API   ? kWebProcessEnded
                                                                              : kWebProcessCrashed;
  return std::string(kPageFailedTwice) + std::string(cause);
}

// A dead web process leaves the view blank: the page is loaded again once. Dying again soon
// after, it would die in a loop, so the player is told what failed and chooses.
void GtkAppWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                             gpointer self) {
  constexpr auto kSoon = std::chrono::seconds(30);
  auto* w = static_cast<GtkAppWindow*>(self);
  const auto now = std::chrono::steady_clock::now();
  // With a first death at 0 s the page reloads at once; a second at 20 s opens the box, while one
  // at 31 s reloads silently again and restarts the count.
  if (!w->reloaded_after_failure_ || now - *w->reloaded_after_failure_ > kSoon) {
    w->reloaded_after_failure_ = now;
    webkit_web_view_reload(view);
    return;
  }
  // The box may be answered after this object is gone, so the callback must not keep a raw pointer
  // or prolong the object's life.
  std::weak_ptr<GtkAppWindow> weak = w->weak_from_this();
  w->message_dialog({std::string(kPageFailedTitle),
                     page_failed_message(reason),
                     {std::string(kPageFailedReload), std::string(kPageFailedQuit)}},
                    [weak](std::optional<std::string> choice) {
                      auto window = weak.lock();
                      // The object can outlive its GTK window; view_ is null then and there is
                      // nothing to reload.
                      if (!window || !window->view_) return;
                      if (choice && *choice == kPageFailedQuit)
                        return window->event(WindowEvent::QuitRequested);
                      // Closing the box without a choice must not leave the blank window either.
                      window->reloaded_after_failure_ = std::chrono::steady_clock::now();
                      // The 30 seconds now run from this reload, so another death within them asks
                      // again.
                      webkit_web_view_reload(window->view_);
                    });
}

// GTK is tearing the window down while others may still hold this object. Clearing both pointers
// turns later calls into errors instead of uses of freed widgets; the handlers are disconnected
// first, while the pointers are still at hand.
void GtkAppWindow::on_destroy(GtkWidget*, gpointer self) {
  auto* w = static_cast<GtkAppWindow*>(self);
  if (w->view_) g_signal_handlers_disconnect_by_data(w->view_, w);
  g_signal_handlers_disconnect_by_data(w->window_, w);
  w->window_ = nullptr;
  w->view_ = nullptr;
}

std::expected<bool, std::string> GtkAppWindow::is_minimized() {
  if (!window_) return std::unexpected("the window is gone");
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  // A window that is not realized yet has no GdkWindow and counts as not minimized.
  if (!gdk) return false;
  return (gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED) != 0;
}

Done GtkAppWindow::set_skip_taskbar(bool skip) {
  if (!window_) return gone();
  gtk_window_set_skip_taskbar_hint(window_, skip);
  return {};
}

Done GtkAppWindow::unminimize() {
  if (!window_) return gone();
  gtk_window_deiconify(window_);
  return {};
}

Done GtkAppWindow::show() {
  if (!window_) return gone();
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Done GtkAppWindow::hide() {
  if (!window_) return gone();
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

// Gives success without doing anything when the window is hidden, minimized or already active.
// gtk_window_present would itself show or restore the window, so callers that want that must call
// show and unminimize first.
Done GtkAppWindow::set_focus() {
  if (!window_) return gone();
  auto minimized = is_minimized();
  if (!gtk_widget_get_visible(GTK_WIDGET(window_)) || (minimized && *minimized) ||
      gtk_window_is_active(window_)) {
    return {};
  }
  gtk_window_present(window_);
  return {};
}

// Tries the monitor the window is on, then the primary one, then the first in the list. The
// fallbacks serve a window that is not realized yet and displays that name no primary monitor.
std::optional<MonitorInfo> GtkAppWindow::current_monitor() {
  if (!window_) return std::nullopt;
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  GdkMonitor* monitor = gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  // GDK gives the work area in logical pixels and MonitorInfo carries physical ones: at scale 2, a
  // width of 1920 becomes 3840. The lower bound of 1 also keeps center from dividing by zero.
  const int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return MonitorInfo{static_cast<double>(scale), area.x * scale, area.y * scale, area.width * scale,
                     area.height * scale};
}

// Expects window_ to be set. Each call replaces the window's earlier hints, so both limits are
// sent together even when only the minimum has changed. If one side of a limit is missing, 0 or
// G_MAXSHORT stands in for it and leaves that side practically free.
void GtkAppWindow::apply_hints() {
  GdkGeometry hints{};
  int mask = 0;
  if (min_w_ || min_h_) {
    hints.min_width = px(min_w_.value_or(0));
    hints.min_height = px(min_h_.value_or(0));
    mask |= GDK_HINT_MIN_SIZE;
  }
  if (max_w_ || max_h_) {
    hints.max_width = px(max_w_.value_or(G_MAXSHORT));
    hints.max_height = px(max_h_.value_or(G_MAXSHORT));
    mask |= GDK_HINT_MAX_SIZE;
  }
  gtk_window_set_geometry_hints(window_, nullptr, &hints, static_cast<GdkWindowHints>(mask));
}

Done GtkAppWindow::set_min_size(double width, double height) {
  if (!window_) return gone();
  min_w_ = width;
  min_h_ = height;
  apply_hints();
  return {};
}

Done GtkAppWindow::set_size(double width, double height) {
  if (!window_) return gone();
  // gtk_window_resize accepts only positive sizes, so 0 or less becomes 1.
  const int w = std::max(1, px(width)), h = std::max(1, px(height));
  gtk_window_resize(window_, w, h);
  int cw = 0, ch = 0;
  // A window on screen still reports its old size here. Going from 800x600 to 1024x768, the new
  // pair stays pending until the configure event confirms it; if the size already matches, nothing
  // is left to wait for.
  gtk_window_get_size(window_, &cw, &ch);
  if (cw == w && ch == h) {
    pending_size_.reset();
  } else {
    pending_size_ = {w, h};
  }
  return {};
}

Done GtkAppWindow::center() {
  if (!window_) return gone();
  auto monitor = current_monitor();
  if (!monitor) return std::unexpected("no monitor to centre the window on");
  int w = 0, h = 0;
  gtk_window_get_size(window_, &w, &h);
  if (pending_size_) {
    // A pending size below the minimum will not be granted, so the minimum is used: 300 asked with
    // a minimum of 400 is centred as 400.
    w = std::max(pending_size_->first, px(min_w_.value_or(0)));
    h = std::max(pending_size_->second, px(min_h_.value_or(0)));
  }
  // The work area is in physical pixels; GTK places the window in logical ones.
  const double s = monitor->scale_factor;
  // At scale 2, a work area 3840 wide starting at 0 is 1920 logical pixels, so a window of 800
  // lands at (1920 - 800) / 2 = 560.
  const int x = px(monitor->x / s + (monitor->width / s - w) / 2.0);
  const int y = px(monitor->y / s + (monitor->height / s - h) / 2.0);
  // A window larger than the work area would start outside it: 1400 on 1280 gives -60, which is
  // raised to the area's left edge. The same holds for the top.
  gtk_window_move(window_, std::max(px(monitor->x / s), x), std::max(px(monitor->y / s), y));
  return {};
}

Done GtkAppWindow::minimize() {
  if (!window_) return gone();
  gtk_window_iconify(window_);
  return {};
}

Done GtkAppWindow::toggle_maximize() {
  if (!window_) return gone();
  if (gtk_window_is_maximized(window_)) {
    gtk_window_unmaximize(window_);
  } else {
    gtk_window_maximize(window_);
  }
  return {};
}

// Unlike toggle_maximize, respects the window's settings: if it may not be maximized or resized,
// the call succeeds without effect.
Done GtkAppWindow::internal_toggle_maximize() {
  if (!window_) return gone();
  if (!maximizable_ || !gtk_window_get_resizable(window_)) return {};
  return toggle_maximize();
}

// The window system ties a move to a real button press, so the button, position and time of the
// last one in the web view are passed on. Fails until there has been one.
Done GtkAppWindow::start_dragging() {
  if (!window_) return gone();
  if (!last_press_) return std::unexpected("no button press to move the window from");
  const auto* press = reinterpret_cast<const GdkEventButton*>(last_press_);
  gtk_window_begin_move_drag(window_, static_cast<gint>(press->button), static_cast<gint>(press->x_root),
                             static_cast<gint>(press->y_root), press->time);
  return {};
}

// Without a view, done runs before this returns; otherwise script_checked calls it later and frees
// the ScriptCheck.
void GtkAppWindow::run_page_check(std::string script, std::function<void(bool)> done) {
  if (!view_) return done(false);
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, script_checked, new ScriptCheck{std::move(done)});
}

void GtkAppWindow::message_dialog(MessageDialogSpec spec,
                                  std::function<void(std::optional<std::string>)> done) {
  // Returns without waiting for the answer, which arrives through done. The "%s" keeps a percent
  // sign in the message from being read as a format.
  GtkWidget* dialog =
      gtk_message_dialog_new(window_, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                             GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s", spec.message.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), spec.title.c_str());
  for (size_t i = 0; i < spec.buttons.size(); ++i) {
    // Plain labels: an "_" in the page's text stays an "_".
    GtkWidget* button = gtk_button_new_with_label(spec.buttons[i].c_str());
    gtk_widget_show(button);
    // The index serves as the response number, which message_answered turns back into the label.
    gtk_dialog_add_action_widget(GTK_DIALOG(dialog), button, static_cast<gint>(i));
  }
  // The labels are moved only now, after the loop has read them. message_box_gone is attached as
  // the release function of the handler's data.
  g_signal_connect_data(dialog, "response", G_CALLBACK(message_answered),
                        new MessageBox{std::move(spec.buttons), std::move(done)}, message_box_gone,
                        GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void GtkAppWindow::open_dialog(OpenDialogSpec spec,
                               std::function<void(std::optional<std::vector<std::string>>)> done) {
  GtkFileChooserNative* native = gtk_file_chooser_native_new(
      spec.title ? spec.title->c_str() : nullptr, window_,
      spec.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
      nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  gtk_file_chooser_set_select_multiple(chooser, spec.multiple);
  // The answer consists of file paths, so places without a local path are left out.
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (spec.default_path && !spec.default_path->empty()) {
    const char* path = spec.default_path->c_str();
    // A folder is opened and an existing file is preselected; a path that does not exist is
    // ignored and the chooser starts where it likes.
    if (g_file_test(path, G_FILE_TEST_IS_DIR)) {
      gtk_file_chooser_set_current_folder(chooser, path);
    } else if (g_file_test(path, G_FILE_TEST_EXISTS)) {
      gtk_file_chooser_set_filename(chooser, path);
    }
  }
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  // The FileBox and the reference to the chooser both live until file_answered releases them.
  g_signal_connect(native, "response", G_CALLBACK(file_answered), new FileBox{std::move(done)});
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace quorvel::shell

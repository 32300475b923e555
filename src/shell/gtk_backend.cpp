// The GTK 3 / WebKitGTK 4.1 backend. Every call into GTK and WebKit happens on the main
// thread; request_exit is the one entry from other threads and only queues an idle callback.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/fatal.hpp"
#include "shell/automation.hpp"
#include "shell/backend.hpp"
#include "shell/gtk_window.hpp"
#include "shell/opener.hpp"
#include "shell/page_scheme.hpp"
#include "shell/texts.hpp"
#include "shell/window_icon.hpp"

namespace quorvel::shell {

namespace {

// Outlives the backend so that an exit request still queued after the loop ended finds
// nothing to do instead of a freed backend.
struct LoopState {
  // Guards the three fields below. A recorded exit stays recorded, so one that is handled before
  // the loop exists is still seen by run_loop.
  std::mutex mutex;
  GMainLoop* loop = nullptr;
  bool exit_requested = false;
  int exit_code = 0;

  // Main thread only.
  void finish(int code) {
    // Example: request_exit(3) followed by the closing of the last window calls finish(3) and then
    // finish(0); the second call returns early and the code stays 3.
    std::lock_guard lock(mutex);
    if (exit_requested) return;  // the first request decides the code
    exit_requested = true;
    exit_code = code;
    if (loop) g_main_loop_quit(loop);
  }
};

// The raw pointers are borrowed: they hold only until the window's "destroy" signal, when
// on_window_destroyed drops the entry. The shared app object may live longer in the hands of
// callers of window().
struct OpenWindow {
  GtkWidget* window;
  WebKitWebView* view;
  std::shared_ptr<GtkAppWindow> app;
};

// Call init first, as it makes the web context that views are built with, then set_bridge,
// create_windows and run_loop. A bridge set after create_windows would miss the views already
// made, because attaching happens only in open_window.
class GtkBackend final : public Backend {
 public:
  ~GtkBackend() override {
    {
      std::lock_guard lock(state_->mutex);
      state_->loop = nullptr;
    }
    // The handlers go first: otherwise each destroyed window would call back into
    // on_window_destroyed, which edits windows_ and may call finish. The copy also keeps the app
    // objects referenced until the loop is done.
    for (const OpenWindow& w : std::vector<OpenWindow>(windows_)) {
      g_signal_handlers_disconnect_by_data(w.window, this);
      gtk_widget_destroy(w.window);
    }
    if (icons_) g_list_free_full(icons_, g_object_unref);
    if (web_context_) g_object_unref(web_context_);
  }

  std::expected<void, std::string> init(const context::ApplicationContext& ctx) override {
    // Unlike gtk_init, this variant returns on failure instead of ending the process, so the
    // caller can report the error.
    if (!gtk_init_check(nullptr, nullptr)) {
      return std::unexpected("the window system cannot be reached (no display)");
    }
    ctx_ = &ctx;
    // The scheme is registered on this context before any view uses it, so the first page load can
    // already be served.
    web_context_ = webkit_web_context_new();
    register_page_scheme(web_context_, ctx);
    icons_ = load_default_window_icon(ctx.assets);
    automation_ = started_for_automation();
    if (automation_) {
      webkit_web_context_set_automation_allowed(web_context_, TRUE);
      g_signal_connect(web_context_, "automation-started", G_CALLBACK(on_automation_started), this);
    }
    return {};
  }

  void set_bridge(std::shared_ptr<Bridge> bridge) override { bridge_ = std::move(bridge); }

  void set_window_events(WindowEventHandler handler) override { window_events_ = std::move(handler); }

  std::shared_ptr<AppWindow> window(std::string_view label) override {
    // With duplicate labels the window opened first wins. Windows opened for automation carry an
    // empty label, so they do not shadow a configured one.
    for (const OpenWindow& w : windows_) {
      if (w.app->label() == label) return w.app;
    }
    return nullptr;
  }

  std::shared_ptr<AppWindow> any_window() override {
    return windows_.empty() ? nullptr : windows_.front().app;
  }

  void emit(std::string_view event, std::string payload_json) override {
    if (bridge_) bridge_->emit(event, std::move(payload_json));
  }

  std::expected<void, std::string> create_windows() override {
    for (const context::WindowSettings& settings : ctx_->config.windows) {
      if (!settings.create) continue;
      OpenWindow w = open_window(settings);
      // Loading starts only after open_window has attached the bridge and the policy handler, so
      // both see the first page too. The first window created here becomes the one an automation
      // session takes over.
      webkit_web_view_load_uri(w.view, page_url(settings.url).c_str());
      if (automation_ && !automation_view_) automation_view_ = w.view;
    }
    return {};
  }

  int run_loop() override {
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    {
      std::lock_guard lock(state_->mutex);
      // Both cases mean finish may already have run, or that no window exists whose closing would
      // call it; entering the loop could then block forever. With no windows and no request the
      // result is 0. The test and the storing of the loop share one lock, so no exit can slip in
      // between.
      if (state_->exit_requested || windows_.empty()) {
        g_main_loop_unref(loop);
        return state_->exit_code;
      }
      state_->loop = loop;
    }
    g_main_loop_run(loop);
    {
      // Cleared before the unref, so that a request handled later does not quit a freed loop.
      std::lock_guard lock(state_->mutex);
      state_->loop = nullptr;
    }
    g_main_loop_unref(loop);
    return state_->exit_code;
  }

  // The queued request holds the shared state and never the backend, so it may run after the
  // backend is gone. Default priority keeps it from waiting behind idle-priority work, and the
  // destroy callback frees the request even if it never runs.
  void request_exit(int code) override {
    struct Request {
      std::shared_ptr<LoopState> state;
      int code;
    };
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          auto* r = static_cast<Request*>(data);
          r->state->finish(r->code);
          return G_SOURCE_REMOVE;
        },
        new Request{state_, code}, [](gpointer data) { delete static_cast<Request*>(data); });
  }

 private:
  // Builds the window and its view and records them in windows_, but loads no page; that is left
  // to the caller.
  OpenWindow open_window(const context::WindowSettings& s) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), s.title.c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), static_cast<int>(std::lround(s.width)),
                                static_cast<int>(std::lround(s.height)));
    gtk_window_set_decorated(GTK_WINDOW(window), s.decorations);
    gtk_window_set_resizable(GTK_WINDOW(window), s.resizable);
    gtk_window_set_deletable(GTK_WINDOW(window), s.closable);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), s.skip_taskbar);
    gtk_window_set_keep_above(GTK_WINDOW(window), s.always_on_top);
    gtk_window_set_keep_below(GTK_WINDOW(window), s.always_on_bottom);
    gtk_window_set_accept_focus(GTK_WINDOW(window), s.focusable);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), s.focus);
    if (s.visible_on_all_workspaces) gtk_window_stick(GTK_WINDOW(window));
    // Centering wins over a configured position, and a position counts only when both coordinates
    // are given.
    if (s.center) {
      gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    } else if (s.x && s.y) {
      gtk_window_move(GTK_WINDOW(window), static_cast<int>(std::lround(*s.x)),
                      static_cast<int>(std::lround(*s.y)));
    }
    GdkGeometry hints{};
    int mask = 0;
    // One limit alone is enough to set the hint, and the other side gets a neutral value: a
    // minimum width of 400 gives 400 x 0, a maximum width of 800 gives 800 x 32767 (G_MAXSHORT).
    if (s.min_width || s.min_height) {
      hints.min_width = static_cast<int>(std::lround(s.min_width.value_or(0)));
      hints.min_height = static_cast<int>(std::lround(s.min_height.value_or(0)));
      mask |= GDK_HINT_MIN_SIZE;
    }
    if (s.max_width || s.max_height) {
      hints.max_width = static_cast<int>(std::lround(s.max_width.value_or(G_MAXSHORT)));
      hints.max_height = static_cast<int>(std::lround(s.max_height.value_or(G_MAXSHORT)));
      mask |= GDK_HINT_MAX_SIZE;
    }
    if (mask)
      gtk_window_set_geometry_hints(GTK_WINDOW(window), nullptr, &hints, static_cast<GdkWindowHints>(mask));
    // The window takes its own references to the icons, so one list serves every window and the
    // destructor still has to free it.
    if (icons_) gtk_window_set_icon_list(GTK_WINDOW(window), icons_);

    WebKitWebView* view = make_web_view(s);
    if (bridge_) bridge_->attach(view, s.label);
    // A new widget has a floating reference, which the container takes over; from here on the view
    // is destroyed with its window.
    gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
    // The handler is looked up at each event and not copied, so replacing it through
    // set_window_events also affects windows that are already open.
    auto app =
        std::make_shared<GtkAppWindow>(GTK_WINDOW(window), view, s, [this](AppWindow& w, WindowEvent e) {
          if (window_events_) window_events_(w, e);
        });
    g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), this);
    // Requested before the window is shown, so it can open in this state instead of changing size
    // in view.
    if (s.fullscreen) gtk_window_fullscreen(GTK_WINDOW(window));
    if (s.maximized) gtk_window_maximize(GTK_WINDOW(window));
    if (s.visible) {
      gtk_widget_show_all(window);
    } else {
      // The view is marked visible inside the hidden window, so that showing the window later is
      // enough to reveal the page.
      gtk_widget_show(GTK_WIDGET(view));
    }
    windows_.push_back({window, view, std::move(app)});
    return windows_.back();
  }

  WebKitWebView* make_web_view(const context::WindowSettings& s) {
    // The IPC bridge registers its script message handler on this manager.
    g_autoptr(WebKitUserContentManager) content = webkit_user_content_manager_new();
    // These properties can be set only at construction, hence g_object_new. The view keeps its own
    // reference to the manager, so the local one may end with this function.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_,
                                              "user-content-manager", content, "is-controlled-by-automation",
                                              automation_, nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_enable_javascript(settings, !s.javascript_disabled);
    // Accelerated compositing, also under software GL. Without it the web process needs far
    // less memory there and starts faster, but WebKit composites backdrop blurs (the game
    // page's tab bar) only with it, and the driver's screenshots of the real window hang.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_ALWAYS);
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
    g_signal_connect(view, "close", G_CALLBACK(on_view_close), nullptr);
    return view;
  }

  // The page can reach the bridge, so the view shows only the web UI's own pages: any other
  // navigation of the view and every new window are refused. A clicked link to a web page
  // opens in the system browser instead (within the opener's scope).
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer) {
    // TRUE tells WebKit the decision has been made here; FALSE leaves it to the default handling.
    // New-window requests stop at this point and do not reach the link check below.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
      webkit_policy_decision_ignore(decision);
      return TRUE;
    }
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // A missing address becomes an empty text, which matches none of the allowed forms and is
    // refused.
    std::string_view target = uri ? uri : "";
    // The colon is part of the prefix so that a longer scheme name beginning with the same letters
    // does not match.
    const std::string own = std::string(kPageScheme) + ":";
    if (target.starts_with(own) || target == "about:blank") return FALSE;
    // Only a real click may start the system browser; a script redirect or form post to a web
    // address is just refused. If opening fails, a warning is written and the view still stays
    // where it is.
    if (webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED &&
        (target.starts_with("http://") || target.starts_with("https://"))) {
      if (auto opened = open_url(target); !opened)
        platform::warn_line(std::string(kLinkNotOpenedWarning) + opened.error());
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  static void on_view_close(WebKitWebView* view, gpointer) {
    // For a view outside any window the toplevel is the view itself, hence the type check.
    // Destroying the window leads on to on_window_destroyed.
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    if (GTK_IS_WINDOW(window)) gtk_widget_destroy(window);
  }

  static void on_window_destroyed(GtkWidget* window, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    std::erase_if(self->windows_, [&](const OpenWindow& w) { return w.window == window; });
    // automation_view_ is a borrowed pointer, so it must be cleared when its window closes before
    // a session has claimed it; otherwise the session would be handed a destroyed view.
    bool view_gone = std::none_of(self->windows_.begin(), self->windows_.end(),
                                  [&](const OpenWindow& w) { return w.view == self->automation_view_; });
    if (view_gone) self->automation_view_ = nullptr;
    // Closing the last window ends the loop with 0, unless an earlier request has already set the
    // code.
    if (self->windows_.empty()) self->state_->finish(0);
  }

  static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, self->ctx_->product.name.c_str());
    const context::SemVer& v = self->ctx_->product.version;
    webkit_application_info_set_version(info, static_cast<guint64>(v.major), static_cast<guint64>(v.minor),
                                        static_cast<guint64>(v.patch));
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference, so the local one is released here.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_create_automation_view), self);
  }

  // The session first takes over the main window's view; further browsing contexts get
  // windows of their own.
  static WebKitWebView* on_create_automation_view(WebKitAutomationSession*, gpointer data) {
    auto* self = static_cast<GtkBackend*>(data);
    // Handed out once: the first request takes the main view and clears the pointer, the second
    // finds null and opens a new window.
    if (WebKitWebView* view = self->automation_view_) {
      self->automation_view_ = nullptr;
      return view;
    }
    context::WindowSettings blank =
        self->ctx_->config.windows.empty() ? context::WindowSettings{} : self->ctx_->config.windows.front();
    // The copied settings would repeat the first window's label; clearing it keeps window(label)
    // pointing at the configured window.
    blank.label.clear();
    return self->open_window(blank).view;
  }

  const context::ApplicationContext* ctx_ = nullptr;
  WebKitWebContext* web_context_ = nullptr;
  GList* icons_ = nullptr;
  bool automation_ = false;
  WebKitWebView* automation_view_ = nullptr;  // the main view, until a session takes it
  // In opening order, so any_window returns the oldest window still open.
  std::vector<OpenWindow> windows_;
  std::shared_ptr<Bridge> bridge_;
  WindowEventHandler window_events_;
  std::shared_ptr<LoopState> state_ = std::make_shared<LoopState>();
};

}  // namespace

std::unique_ptr<Backend> make_platform_backend() { return std::make_unique<GtkBackend>(); }

}  // namespace quorvel::shell

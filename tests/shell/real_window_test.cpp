// The shell's real GTK window under the test display: its creation settings, the window
// commands read back from the X server, the message box, and "Beenden" in the tray menu.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "shell/app_core.hpp"
#include "shell/gtk_window.hpp"
#include "shell/shell.hpp"
#include "shell/tray.hpp"
#include "shell_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace quorvel::shell {
namespace {

using nlohmann::json;

// What the X server says about a window.
struct XState {
  // The defaults describe a window that does not exist yet, so a stage that waits on these fields
  // simply keeps waiting.
  bool exists = false;
  bool viewable = false;
  int x = 0, y = 0, width = 0, height = 0;
  // Stays at -1 while the window has announced no minimum size.
  int min_width = -1, min_height = -1;
  // For the decorations -1 means that no hint was read, while 0 is a hint that asks for no frame
  // at all.
  long mwm_flags = 0, mwm_decorations = -1;
};

// Asks the X server instead of GTK, whose own values may run ahead of what the server has applied.
// A null window, or one not yet realised, gives the defaults.
XState x_state(GtkWindow* window) {
  XState s;
  GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
  if (!gdk) return s;
  Display* d = GDK_WINDOW_XDISPLAY(gdk);
  Window id = GDK_WINDOW_XID(gdk);
  // Sends the queued requests and waits until the server has handled them, so the answers below
  // describe the state after them.
  XSync(d, False);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, id, &a)) return s;
  s.exists = true;
  s.viewable = a.map_state == IsViewable;
  s.width = a.width;
  s.height = a.height;
  Window child;
  // The attributes give a position relative to the parent window. Translating the window's own
  // corner 0,0 to the root gives its place on the screen.
  XTranslateCoordinates(d, id, a.root, 0, 0, &s.x, &s.y, &child);
  XSizeHints hints;
  long supplied = 0;
  // The minimum fields only hold values when the PMinSize flag is set.
  if (XGetWMNormalHints(d, id, &hints, &supplied) && (hints.flags & PMinSize)) {
    s.min_width = hints.min_width;
    s.min_height = hints.min_height;
  }
  Atom type;
  int format;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  if (XGetWindowProperty(d, id, XInternAtom(d, "_MOTIF_WM_HINTS", False), 0, 5, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && count >= 3) {
    // Xlib hands out 32-bit property items as an array of long, even where long has 64 bits. The
    // first item is the flags and the third the decorations, which is why at least three are
    // required.
    const auto* v = reinterpret_cast<const long*>(data);
    s.mwm_flags = v[0];
    s.mwm_decorations = v[2];
  }
  // Xlib allocates the data even when it turns out too short to use, so it is freed outside the
  // check.
  if (data) XFree(data);
  return s;
}

// Iconify requests (ICCCM's WM_CHANGE_STATE to IconicState) that windows send to the root
// window. No window manager runs under the test display to act on them, so the request
// itself is what shows that a window was minimised. A connection of its own: it listens
// beside everything else.
class IconifyRequests {
 public:
  IconifyRequests() : display_(XOpenDisplay(nullptr)) {
    if (!display_) return;
    // Iconify requests are sent to the root window for clients that selected substructure events.
    // The notify mask can be shared by many clients, unlike the redirect mask, which only one may
    // hold.
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    change_state_ = XInternAtom(display_, "WM_CHANGE_STATE", False);
    // Makes sure the selection has reached the server before the constructor returns; a request
    // sent before that would be missed.
    XSync(display_, False);
  }
  ~IconifyRequests() {
    if (display_) XCloseDisplay(display_);
  }
  IconifyRequests(const IconifyRequests&) = delete;
  IconifyRequests& operator=(const IconifyRequests&) = delete;

  // True once `window` has asked to be iconified since this listener started.
  bool seen_for(GtkWindow* window) {
    GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!display_ || !gdk) return false;
    // Takes what has arrived without blocking. Reading an event removes it from the queue, so
    // matches are remembered and a later call can still find a request that an earlier call read.
    while (XPending(display_) > 0) {
      XEvent e;
      XNextEvent(display_, &e);
      if (e.type == ClientMessage && e.xclient.message_type == change_state_ &&
          e.xclient.data.l[0] == IconicState) {
        iconified_.push_back(e.xclient.window);
      }
    }
    // The list can hold ids of other windows, so the answer depends on this window's id.
    return std::find(iconified_.begin(), iconified_.end(), GDK_WINDOW_XID(gdk)) != iconified_.end();
  }

 private:
  Display* display_;
  Atom change_state_ = 0;
  std::vector<Window> iconified_;
};

// One step of a scripted run: do something once, then wait until a condition holds.
struct Stage {
  // Shown in the failure message when the stage does not finish.
  std::string name;
  // May be empty for a stage that only waits.
  std::function<void()> act;
  // Asked again on every timer tick until it is true. If empty, the stage is finished as soon as
  // it has acted.
  std::function<bool()> until;
};

// Starts the real application for each test, with its folders moved to a temporary home. Tests
// describe their run as stages, because the main loop keeps the test thread busy until the
// application exits.
class RealWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping in SetUp also keeps the test body from running.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display (run under scripts/test or xvfb-run)";
    for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
      env_.set(name, (home_ / name).string());
    }
    env_.set("NO_AT_BRIDGE", "1");
    // The file chooser saves its settings; nothing of a test belongs in the real ones.
    env_.set("GSETTINGS_BACKEND", "memory");
  }

  std::shared_ptr<detail::AppCore> core() const { return builder.handle().core(); }
  GtkWindow* main_gtk_window() const {
    auto w = core()->app_window("main");
    // Casting a null pointer gives null, so a missing window and a window of another kind both end
    // as null, which x_state accepts. The returned pointer is borrowed; the caller must not
    // release it.
    auto* gtk = dynamic_cast<GtkAppWindow*>(w.get());
    return gtk ? gtk->gtk_window() : nullptr;
  }
  // Only for commands that answer before they return, because the callback writes to a local
  // variable. Dialog commands answer when the user does, so the tests send those with a callback
  // of their own.
  PluginAnswer call(std::string plugin, std::string command, json args = json::object()) {
    PluginAnswer out = std::unexpected("no answer");
    builder.plugin_commands()({plugin, command, std::move(args), "main", [&](PluginAnswer a) { out = a; }});
    return out;
  }

  // Runs the application through the stages; a stage still unfinished after a minute fails
  // the test (that guards against a hang, it measures nothing).
  int run_stages(std::vector<Stage> stages) {
    // Shared between the setup callback and the timer, so it stays alive for as long as either of
    // them needs it.
    struct Run {
      std::vector<Stage> stages;
      size_t at = 0;
      bool acted = false;
      std::chrono::steady_clock::time_point since = std::chrono::steady_clock::now();
      std::optional<AppHandle> app;
    };
    auto run = std::make_shared<Run>();
    run->stages = std::move(stages);
    builder.setup([run](AppHandle& app) -> std::expected<void, std::string> {
      run->app = app;
      // The timer runs on the main loop every 20 ms, so stages can touch GTK directly. The C
      // callback gets a heap copy of the shared pointer, which is deleted when the timer source is
      // destroyed.
      g_timeout_add_full(
          G_PRIORITY_DEFAULT, 20,
          [](gpointer data) -> gboolean {
            auto& r = *static_cast<std::shared_ptr<Run>*>(data);
            // Reached on a tick after the last stage finished or one timed out; the exit has
            // already been requested then.
            if (r->at == r->stages.size()) return G_SOURCE_REMOVE;
            Stage& stage = r->stages[r->at];
            if (!r->acted) {
              r->acted = true;
              if (stage.act) stage.act();
            }
            // The condition is first checked in the same tick as the action, so a stage that takes
            // effect at once costs no extra tick.
            if (!stage.until || stage.until()) {
              ++r->at;
              r->acted = false;
              // Each stage gets its own full minute.
              r->since = std::chrono::steady_clock::now();
              if (r->at == r->stages.size()) r->app->exit(0);
            } else if (std::chrono::steady_clock::now() - r->since > std::chrono::seconds(60)) {
              ADD_FAILURE() << "stage never finished: " << stage.name;
              // Jumps past the remaining stages, since they build on the one that failed.
              r->at = r->stages.size();
              r->app->exit(1);
            }
            return G_SOURCE_CONTINUE;
          },
          new std::shared_ptr<Run>(run),
          [](gpointer data) { delete static_cast<std::shared_ptr<Run>*>(data); });
      return {};
    });
    auto code = builder.run(test_context("com.example.quorvel.test"));
    EXPECT_TRUE(code) << (code ? "" : code.error());
    // -1 stands for an application that failed to run, apart from 0 for a finished script and 1
    // for a timeout.
    return code.value_or(-1);
  }

  // The first stage of each script: before this the window may not exist, and later stages use its
  // pointer without a check.
  Stage until_shown() {
    return {"window shown", nullptr, [this] { return x_state(main_gtk_window()).viewable; }};
  }

  // Members are destroyed in reverse order: the builder, then the environment, and last the folder
  // its variables point into.
  testing::TempDir home_;
  testing::ScopedEnv env_;
  Builder builder;
};

TEST_F(RealWindow, OpensAt800x600WithoutFrameAndTheWindowCommandsTakeEffect) {
  // Filled in by the second stage and used by the centring stage to work out the expected
  // position.
  GdkRectangle area{};
  // Created before the application starts, so it is already listening when the window appears.
  IconifyRequests iconify;
  std::vector<Stage> stages = {
      until_shown(),
      {"created size and frame",
       [&] {
         XState s = x_state(main_gtk_window());
         EXPECT_EQ(s.width, 800);
         EXPECT_EQ(s.height, 600);
         EXPECT_TRUE(s.mwm_flags & 2) << "no decorations hint";  // MWM_HINTS_DECORATIONS
         EXPECT_EQ(s.mwm_decorations, 0);
         auto monitor = call("window", "current_monitor");
         // Inside a lambda this only leaves the lambda: the test is marked as failed, but the
         // stages go on.
         ASSERT_TRUE(monitor) << monitor.error();
         json m = json::parse(*monitor);
         GdkMonitor* gm = gdk_display_get_monitor_at_window(
             gdk_display_get_default(), gtk_widget_get_window(GTK_WIDGET(main_gtk_window())));
         gdk_monitor_get_workarea(gm, &area);
         // GDK measures the work area in application pixels, the command in device pixels. At a
         // scale of 2, a width of 1280 here must be answered as 2560.
         EXPECT_EQ(m["workArea"]["size"]["width"], area.width * m["scaleFactor"].get<double>());
       },
       nullptr},
      {"set_min_size",
       [&] {
         EXPECT_EQ(call("window", "set_min_size", {{"width", 700}, {"height", 500}}), PluginAnswer("null"));
       },
       [&] {
         // The command answers before the X server shows the new hint, so the effect is polled for
         // and not expected at once.
         XState s = x_state(main_gtk_window());
         return s.min_width == 700 && s.min_height == 500;
       }},
      {"set_size",
       [&] {
         EXPECT_EQ(call("window", "set_size", {{"width", 900}, {"height", 650}}), PluginAnswer("null"));
       },
       [&] {
         XState s = x_state(main_gtk_window());
         return s.width == 900 && s.height == 650;
       }},
      {"set_size below the minimum",
       [&] {
         // Relies on the minimum from the earlier stage: asking for 300 by 200 must end at 700 by
         // 500.
         call("window", "set_size", {{"width", 300}, {"height", 200}});
       },
       [&] {
         XState s = x_state(main_gtk_window());
         return s.width == 700 && s.height == 500;
       }},
      {"set_size and center at once",
       [&] {
         // The window is still 700 wide when center is called. Centring with that old width would
         // put it 100 pixels too far right, so the new size has to be used before it has taken
         // effect.
         call("window", "set_size", {{"width", 900}, {"height", 650}});
         EXPECT_EQ(call("window", "center"), PluginAnswer("null"));
       },
       [&] {
         XState s = x_state(main_gtk_window());
         return s.width == 900 && s.x == area.x + (area.width - 900) / 2 &&
                s.y == area.y + (area.height - 650) / 2;
       }},
      // What the page's "In Tray minimieren" does. No tray icon here: the window must stay
      // reachable, minimised on the task bar instead of hidden.
      {"hide without a tray icon",
       [&] {
         EXPECT_EQ(call("window", "set_skip_taskbar", {{"skip", true}}), PluginAnswer("null"));
         EXPECT_EQ(call("window", "hide"), PluginAnswer("null"));
       },
       [&] {
         // All three must hold: the window asked to be minimised, it is still mapped, and it is
         // back on the task bar despite the call that took it off.
         return iconify.seen_for(main_gtk_window()) && x_state(main_gtk_window()).viewable &&
                !gtk_window_get_skip_taskbar_hint(main_gtk_window());
       }},
      {"second start brings it back",
       [&] {
         // Takes the window off the task bar again, so the condition below can only hold once the
         // second start has put it back.
         call("window", "set_skip_taskbar", {{"skip", true}});
         AppHandle h = builder.handle();
         on_second_instance(h, {"launcher"}, "/");
       },
       [&] {
         return x_state(main_gtk_window()).viewable && !gtk_window_get_skip_taskbar_hint(main_gtk_window());
       }},
  };
  EXPECT_EQ(run_stages(std::move(stages)), 0);
}

// The first visible toplevel dialog of this type, or null.
GtkDialog* visible_dialog(GType type) {
  GList* all = gtk_window_list_toplevels();
  GtkDialog* found = nullptr;
  for (GList* l = all; l && !found; l = l->next) {
    if (G_TYPE_CHECK_INSTANCE_TYPE(l->data, type) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      found = GTK_DIALOG(l->data);
    }
  }
  // Frees only the list; the windows in it belong to GTK.
  g_list_free(all);
  return found;
}

GtkDialog* open_message_box() { return visible_dialog(GTK_TYPE_MESSAGE_DIALOG); }
GtkDialog* open_file_chooser() { return visible_dialog(GTK_TYPE_FILE_CHOOSER_DIALOG); }

// Labels in the order the container lists its children; anything that is not a button is left out.
std::vector<std::string> button_labels(GtkDialog* dialog) {
  std::vector<std::string> out;
  // The action area is deprecated API, but it is where a message box keeps its buttons.
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  GtkWidget* area = gtk_dialog_get_action_area(dialog);
  G_GNUC_END_IGNORE_DEPRECATIONS
  GList* children = gtk_container_get_children(GTK_CONTAINER(area));
  for (GList* c = children; c; c = c->next) {
    if (GTK_IS_BUTTON(c->data)) out.push_back(gtk_button_get_label(GTK_BUTTON(c->data)));
  }
  g_list_free(children);
  return out;
}

TEST_F(RealWindow, MessageBoxAnswersThePressedLabelAndCloseWithoutPageOrTrayQuits) {
  std::optional<PluginAnswer> answer;
  bool quit = false;
  builder.on_quit([&](AppHandle) { quit = true; });
  std::vector<Stage> stages = {
      until_shown(),
      {"message box up",
       [&] {
         // Sent directly and not through call(), because the answer only arrives once a button is
         // pressed in the next stage.
         builder.plugin_commands()(
             {"dialog",
              "message",
              {{"title", "Launcher schließen?"}, {"message", "Text"}, {"buttons", {"Beenden", "In_Tray"}}},
              "main",
              [&](PluginAnswer a) { answer = a; }});
       },
       [&] { return open_message_box() != nullptr; }},
      {"answer the second button",
       [&] {
         GtkDialog* box = open_message_box();
         EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Launcher schließen?");
         // The underscore in "In_Tray" must survive as an ordinary character, here and in the
         // answer.
         EXPECT_EQ(button_labels(box), (std::vector<std::string>{"Beenden", "In_Tray"}));
         // The response number is the button's position counted from 0, so 1 is "In_Tray".
         gtk_dialog_response(box, 1);
       },
       [&] { return answer.has_value(); }},
      // No page listens and no tray shows an icon here: closing must still end the launcher.
      {"close", [&] { EXPECT_EQ(call("window", "close"), PluginAnswer("null")); }, [&] { return quit; }},
  };
  EXPECT_EQ(run_stages(std::move(stages)), 0);
  EXPECT_EQ(answer, PluginAnswer(R"("In_Tray")"));
  EXPECT_FALSE(core()->has_tray_icon());
}

// The label of the box's message text.
std::string message_text(GtkDialog* box) {
  gchar* text = nullptr;
  // Reading a string property returns a copy, which is freed below.
  g_object_get(box, "text", &text, nullptr);
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

TEST_F(RealWindow, ADeadPageIsReloadedOnceAndDyingAgainSoonAsksToReloadOrQuit) {
  bool quit = false;
  builder.on_quit([&](AppHandle) { quit = true; });
  // Looked up afresh on each use. The cast to a reference throws if the window is missing or of
  // another kind.
  auto view = [&] { return dynamic_cast<GtkAppWindow&>(*core()->app_window("main")).view(); };
  auto loads = [&] { return core()->app_window("main")->page_load(); };
  uint64_t before = 0;
  auto kill_page = [&] {
    // Noted before the page dies, so a larger number later proves a reload that came after this
    // death.
    before = loads();
    webkit_web_view_terminate_web_process(view());
  };
  std::vector<Stage> stages = {
      until_shown(),
      {"page loaded", nullptr, [&] { return loads() >= 1; }},
      {"first death reloads", kill_page, [&] { return loads() > before && !open_message_box(); }},
      {"second death soon after asks", kill_page, [&] { return open_message_box() != nullptr; }},
      {"the box names the failure",
       [&] {
         GtkDialog* box = open_message_box();
         EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(box)), "Quorvel Game Launcher");
         EXPECT_EQ(message_text(box),
                   "Die Oberfläche des Launchers ist zweimal kurz nacheinander ausgefallen. "
                   "Der Webprozess wurde beendet.");
         EXPECT_EQ(button_labels(box), (std::vector<std::string>{"Neu laden", "Beenden"}));
         // Noted before the answer, because response 0, "Neu laden", is what starts the next load.
         // The stage after it shows that a reload chosen by the user does not earn the page
         // another silent one.
         before = loads();
         gtk_dialog_response(box, 0);
       },
       [&] { return loads() > before && !open_message_box(); }},
      {"dying right after that reload asks again", kill_page, [&] { return open_message_box() != nullptr; }},
      {"Beenden quits", [&] { gtk_dialog_response(open_message_box(), 1); }, [&] { return quit; }},
  };
  EXPECT_EQ(run_stages(std::move(stages)), 0);
}

TEST_F(RealWindow, FolderPickerAnswersTheChosenFolderOrNullWhenCancelled) {
  const std::string games = (home_ / "Spiele").string();
  // The chooser can only select a folder that exists. The chosen one lies below the default path,
  // so an answer that merely repeated the default would be noticed.
  std::filesystem::create_directories(home_ / "Spiele" / "Quorvel");
  const std::string chosen = games + "/Quorvel";
  // Collects the answers of both rounds; its size tells the stages which round has been answered.
  std::vector<PluginAnswer> answers;
  auto ask = [&] {
    builder.plugin_commands()({"dialog",
                               "open",
                               {{"directory", true}, {"multiple", false}, {"defaultPath", games}},
                               "main",
                               [&](PluginAnswer a) { answers.push_back(a); }});
  };
  std::vector<Stage> stages = {
      until_shown(),
      {"picker up", ask, [] { return open_file_chooser() != nullptr; }},
      {"choose a folder",
       [&] {
         GtkDialog* picker = open_file_chooser();
         EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(picker)),
                   GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
         gtk_file_chooser_select_filename(GTK_FILE_CHOOSER(picker), chosen.c_str());
       },
       [&] {
         // The chooser applies a selection some time after the call, so its current file name is
         // polled. Accepting happens inside the condition, and only once it names the folder; that
         // same check ends the stage, so it is accepted once.
         char* selected = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(open_file_chooser()));
         const bool ok = selected && chosen == selected;
         g_free(selected);
         if (ok) gtk_dialog_response(open_file_chooser(), GTK_RESPONSE_ACCEPT);
         return ok;
       }},
      {"answered", nullptr, [&] { return answers.size() == 1; }},
      {"picker again", ask, [] { return open_file_chooser() != nullptr; }},
      {"cancel", [] { gtk_dialog_response(open_file_chooser(), GTK_RESPONSE_CANCEL); },
       [&] { return answers.size() == 2; }},
  };
  EXPECT_EQ(run_stages(std::move(stages)), 0);
  ASSERT_EQ(answers.size(), 2u);
  // Built with the JSON library, so that quotes and escapes match the way the command writes a
  // path.
  EXPECT_EQ(answers[0], PluginAnswer(json(chosen).dump()));
  EXPECT_EQ(answers[1], PluginAnswer("null"));
}

// The tray menu's item with this text, wherever GTK keeps the menu.
GtkMenuItem* tray_menu_item(const char* text) {
  // GTK puts a menu inside a toplevel window of its own, so the search looks at the child of each
  // toplevel. The lists are freed, while the item returned stays owned by its menu.
  GList* all = gtk_window_list_toplevels();
  GtkMenuItem* found = nullptr;
  for (GList* l = all; l && !found; l = l->next) {
    GtkWidget* child = gtk_bin_get_child(GTK_BIN(l->data));
    if (!child || !GTK_IS_MENU(child)) continue;
    GList* items = gtk_container_get_children(GTK_CONTAINER(child));
    for (GList* i = items; i && !found; i = i->next) {
      if (GTK_IS_MENU_ITEM(i->data) &&
          g_strcmp0(gtk_menu_item_get_label(GTK_MENU_ITEM(i->data)), text) == 0) {
        found = GTK_MENU_ITEM(i->data);
      }
    }
    g_list_free(items);
  }
  g_list_free(all);
  return found;
}

TEST_F(RealWindow, BeendenInTheTrayStopsTheSessionsAndEndsTheProcessWithZero) {
  // In this style the child process starts the test program again instead of going on from a fork,
  // so GTK and its display connection begin fresh there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        bool sessions_stopped = false;
        builder.setup(setup_tray);
        // The quit task as start-up gives it: stop the play sessions, then exit with 0.
        builder.on_quit([&](AppHandle app) {
          // Proof that the quit task ran. The last stage can never finish by itself, so without
          // the quit it would time out and the process would end with 3 instead of 0.
          sessions_stopped = true;
          app.exit(0);
        });
        GtkMenuItem* quit_item = nullptr;
        int code = run_stages(
            {until_shown(),
             {"menu built", nullptr, [&] { return (quit_item = tray_menu_item("Beenden")) != nullptr; }},
             {"Öffnen is there too", nullptr, [&] { return tray_menu_item("Öffnen") != nullptr; }},
             {"Beenden", [&] { gtk_menu_item_activate(quit_item); },
              [] { return false; }}});  // only the quit may end the run
        std::exit(sessions_stopped ? code : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace quorvel::shell

// The tray through a StatusNotifier host: a small fake org.kde.StatusNotifierWatcher on the
// session bus takes the launcher's item, from then on the launcher has a tray icon, and a
// hidden window waits there until it is brought back.
#include <gio/gio.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdlib>

#include "shell/app_core.hpp"
#include "shell/gtk_window.hpp"
#include "shell/shell.hpp"
#include "shell_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::shell {
namespace {

// GDBus checks incoming calls against this description, so the callbacks below see only declared
// members with matching argument types.
constexpr const char* kWatcherXml = R"(
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
  </interface>
</node>)";

// Handed to the callbacks as a raw pointer. It lives on the stack of run_with_a_host, which also
// iterates the main context, so it outlasts the loop that uses it.
struct FakeWatcher {
  std::vector<std::string> items;
  bool owned = false;
  guint owner = 0;
  guint registration = 0;
};

void on_call(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
             GVariant* params, GDBusMethodInvocation* invocation, gpointer data) {
  auto* w = static_cast<FakeWatcher*>(data);
  if (g_strcmp0(method, "RegisterStatusNotifierItem") == 0) {
    const gchar* item = nullptr;
    // "&s" borrows the string from `params`: nothing to free, but it has to be copied before the
    // call ends.
    g_variant_get(params, "(&s)", &item);
    w->items.push_back(std::string(sender) + " " + item);
  }
  // Both methods get an empty reply, since a caller left without one would wait for its timeout.
  // This call also consumes the invocation.
  g_dbus_method_invocation_return_value(invocation, nullptr);
}

GVariant* on_get(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar* property, GError**,
                 gpointer data) {
  auto* w = static_cast<FakeWatcher*>(data);
  // Claims a host although none registered, so that the item finds a tray ready to show it.
  if (g_strcmp0(property, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(TRUE);
  if (g_strcmp0(property, "ProtocolVersion") == 0) return g_variant_new_int32(0);
  GVariantBuilder b;
  // The explicit type keeps an empty list valid, as an array's element type cannot be inferred
  // from no elements.
  g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
  for (const auto& item : w->items) g_variant_builder_add(&b, "s", item.c_str());
  return g_variant_builder_end(&b);
}

// Runs in a process of its own on a private session bus: a watcher on the shared bus would
// give every launcher that runs beside it a tray.
int run_with_a_host() {
  // Copied before the test bus starts, because g_test_dbus_up clears DISPLAY along with the
  // session bus address, and GTK needs it afterwards. The test skips when it is unset, so it is
  // not null here.
  const std::string display = std::getenv("DISPLAY");
  GTestDBus* private_bus = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(private_bus);
  g_setenv("DISPLAY", display.c_str(), TRUE);

  testing::TempDir home;
  testing::ScopedEnv env;
  // Points the per-user folders into the temporary directory, keeping the run away from the real
  // user's settings and caches.
  for (const char* name : {"XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
    env.set(name, (home / name).string());
  env.set("NO_AT_BRIDGE", "1");

  // Has to follow g_test_dbus_up: the session connection is shared within the process and takes
  // its address when first opened.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (!bus) return 10;
  FakeWatcher watcher;
  GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(kWatcherXml, nullptr);
  // The setter is null because the properties are declared read-only.
  static const GDBusInterfaceVTable vtable = {on_call, on_get, nullptr, {}};
  // The object is exported before the name is requested, so whoever sees the name appear can call
  // it at once.
  watcher.registration = g_dbus_connection_register_object(bus, "/StatusNotifierWatcher", node->interfaces[0],
                                                           &vtable, &watcher, nullptr, nullptr);
  watcher.owner = g_bus_own_name_on_connection(
      bus, "org.kde.StatusNotifierWatcher", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection*, const gchar*, gpointer data) { static_cast<FakeWatcher*>(data)->owned = true; },
      nullptr, &watcher, nullptr);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The name-acquired callback arrives through the main context, so `owned` can turn true only
  // while this loop iterates.
  while (!watcher.owned && std::chrono::steady_clock::now() < deadline)
    g_main_context_iteration(nullptr, FALSE);
  if (!watcher.owned) return 11;

  // With the icon shown, hiding (the page's "In Tray minimieren") takes the window off the
  // screen, and a second start brings it back.
  Builder builder;
  // Kept outside the poll's data, which is deleted with the timer, so the phase reached can still
  // be turned into an exit code after the run.
  enum Phase { kWaitForTray, kHidden, kBack, kDone } phase = kWaitForTray;
  builder.setup(setup_tray);
  builder.setup([&](AppHandle& app) -> std::expected<void, std::string> {
    struct Poll {
      AppHandle app;
      Builder* builder;
      Phase* phase;
      std::chrono::steady_clock::time_point deadline;
    };
    // The full variant takes a destroy callback, which frees the Poll whichever branch removes the
    // source.
    g_timeout_add_full(
        G_PRIORITY_DEFAULT, 20,
        [](gpointer data) -> gboolean {
          auto* p = static_cast<Poll*>(data);
          auto core = p->app.core();
          auto window = core->app_window("main");
          GtkWidget* gtk = window ? GTK_WIDGET(dynamic_cast<GtkAppWindow&>(*window).gtk_window()) : nullptr;
          // Guards against a hang only; the host answers within milliseconds.
          if (!gtk || std::chrono::steady_clock::now() > p->deadline) {
            // Leaves the phase untouched, so the exit code names the step that was being waited
            // for.
            p->app.exit(0);
            return G_SOURCE_REMOVE;
          }
          // Waits for the window to be mapped as well as for the icon, since hiding a window that
          // was never on screen would prove nothing.
          if (*p->phase == kWaitForTray && core->has_tray_icon() && gtk_widget_get_mapped(gtk)) {
            // Sets the taskbar hint before hiding, so that the last phase can check that coming
            // back clears it too.
            p->builder->plugin_commands()({"window", "set_skip_taskbar", {{"skip", true}}, "main", nullptr});
            p->builder->plugin_commands()({"window", "hide", nlohmann::json::object(), "main", nullptr});
            *p->phase = kHidden;
          } else if (*p->phase == kHidden && !gtk_widget_get_visible(gtk)) {
            AppHandle h = p->app;
            // Calls the second-start handler directly, with no second process or socket involved.
            on_second_instance(h, {"launcher"}, "/");
            *p->phase = kBack;
          } else if (*p->phase == kBack && gtk_widget_get_mapped(gtk) &&
                     !gtk_window_get_skip_taskbar_hint(GTK_WINDOW(gtk))) {
            *p->phase = kDone;
            p->app.exit(0);
            return G_SOURCE_REMOVE;
          }
          return G_SOURCE_CONTINUE;
        },
        new Poll{app, &builder, &phase, std::chrono::steady_clock::now() + std::chrono::seconds(60)},
        [](gpointer data) { delete static_cast<Poll*>(data); });
    return {};
  });
  auto code = builder.run(test_context("com.example.quorvel.traytest"));
  if (!code) return 12;
  if (phase == kWaitForTray) return 13;
  if (phase == kHidden) return 15;
  if (phase == kBack) return 16;
  // Exactly one item is expected: none means the launcher never registered, two that it registered
  // twice. Entries read "sender item", so the path is searched for within the string.
  if (watcher.items.size() != 1 ||
      watcher.items[0].find("/org/ayatana/NotificationItem/") == std::string::npos) {
    return 14;
  }
  return 0;
}

TEST(TrayHost, AStatusNotifierHostTakesTheItemAndHidingGoesIntoTheTray) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under scripts/test)";
  // This style starts the test binary afresh for the child instead of continuing from a bare fork,
  // so GTK and GLib initialise in a clean process.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 10..16 name the step that failed; the tray warning must not appear.
  EXPECT_EXIT(std::exit(run_with_a_host()), ::testing::ExitedWithCode(0),
              ::testing::Not(::testing::HasSubstr("Warnung: Tray-Icon")));
}

}  // namespace
}  // namespace quorvel::shell

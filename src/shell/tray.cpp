/*
 * Shows the launcher's tray icon through an AppIndicator subclass and, when the library asks for a
 * fallback, through a GtkStatusIcon. setup_tray builds the menu and callbacks, the Tray
 * constructor ties them to the indicator, and from then on the main loop drives the code through
 * signals and the two fallback hooks. These C callbacks reach the C++ side by the raw address of
 * Impl, so the destructor cuts those links before Impl goes. Callbacks into the application hold
 * weak pointers to the core and do nothing once it is gone.
 */
#include "shell/tray.hpp"

#include <gdk/gdkx.h>
#include <libayatana-appindicator/app-indicator.h>

#include <string>

#include "platform/fatal.hpp"
#include "shell/app_core.hpp"
#include "shell/window_icon.hpp"

G_BEGIN_DECLS
// An AppIndicator whose fallback is our own status icon: the library's own one would open
// the menu on a left click, where the launcher comes forward instead.
struct QuorvelIndicator {
  // The parent must stay the first member, here and in the class struct: GObject casts between the
  // two types by address.
  AppIndicator parent;
};
struct QuorvelIndicatorClass {
  AppIndicatorClass parent_class;
};
GType quorvel_indicator_get_type();
G_END_DECLS

namespace quorvel::shell {

// Owns one reference each to the indicator, the status icon and the menu, plus the icon list;
// ~Tray gives them back. Signal handlers keep this object's address, so it must not move while
// they are connected.
struct Tray::Impl {
  AppIndicator* indicator = nullptr;
  // Null until the first fallback; later it is hidden and shown again, not rebuilt.
  GtkStatusIcon* status = nullptr;
  GtkMenu* menu = nullptr;
  GList* icons = nullptr;
  bool connected = false;  // a StatusNotifier host took the item
  bool warned = false;
  std::function<void(const TrayIconEvent&)> on_icon;
  std::function<void(std::string)> on_missing;

  GtkStatusIcon* make_status_icon();
  void drop_status_icon();
};

namespace {

constexpr const char* kImplKey = "quorvel-tray";

// Null before the constructor has stored the pointer and after the destructor has cleared it, so
// both hooks below must cope with null.
Tray::Impl* impl_of(AppIndicator* indicator) {
  return static_cast<Tray::Impl*>(g_object_get_data(G_OBJECT(indicator), kImplKey));
}

GtkStatusIcon* indicator_fallback(AppIndicator* indicator) {
  Tray::Impl* impl = impl_of(indicator);
  return impl ? impl->make_status_icon() : nullptr;
}

void indicator_unfallback(AppIndicator* indicator, GtkStatusIcon* icon) {
  if (Tray::Impl* impl = impl_of(indicator)) impl->drop_status_icon();
  g_object_unref(icon);  // the reference the fallback gave the library
}

// An XEmbed system tray of the screen, which a status icon needs to be seen.
bool system_tray_present() {
  // The tray manager owns a selection named after the screen number, "_NET_SYSTEM_TRAY_S0" for
  // screen 0; no owner means no tray. Other display kinds, such as Wayland, have no such selection
  // and answer false.
  GdkDisplay* display = gdk_display_get_default();
  if (!display || !GDK_IS_X11_DISPLAY(display)) return false;
  GdkScreen* screen = gdk_display_get_default_screen(display);
  Display* x = GDK_DISPLAY_XDISPLAY(display);
  const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(gdk_x11_screen_get_screen_number(screen));
  return XGetSelectionOwner(x, XInternAtom(x, name.c_str(), False)) != None;
}

TrayIconEvent icon_event(const GdkEventButton* e) {
  TrayIconEvent out;
  // GDK reports a double click as an extra event after the ordinary presses, so a listener gets
  // Click events before the DoubleClick. That event is no release, so its state is Down.
  out.kind = e->type == GDK_2BUTTON_PRESS || e->type == GDK_3BUTTON_PRESS ? TrayIconEvent::Kind::DoubleClick
                                                                          : TrayIconEvent::Kind::Click;
  out.button = e->button == 1 ? MouseButton::Left : e->button == 3 ? MouseButton::Right : MouseButton::Middle;
  out.state = e->type == GDK_BUTTON_RELEASE ? ButtonState::Up : ButtonState::Down;
  return out;
}

gboolean on_status_button(GtkStatusIcon*, GdkEventButton* e, gpointer data) {
  auto* impl = static_cast<Tray::Impl*>(data);
  if (impl->on_icon) impl->on_icon(icon_event(e));
  // FALSE lets GTK go on with its own handling of the press, which emits popup-menu for the menu
  // button.
  return FALSE;
}

void on_status_menu(GtkStatusIcon* icon, guint button, guint time, gpointer data) {
  auto* impl = static_cast<Tray::Impl*>(data);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_menu_popup(impl->menu, nullptr, nullptr, gtk_status_icon_position_menu, icon, button, time);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

void on_connection_changed(AppIndicator*, gboolean connected, gpointer data) {
  static_cast<Tray::Impl*>(data)->connected = connected;
}

// The AppIndicator names its icon by file: the image goes into a folder of our own.
std::string write_icon_file(const context::ApplicationContext& ctx, std::string& folder) {
  // Returns the icon name without ".png", since the indicator looks the name up in `folder`. On
  // failure the name is empty, though `folder` may already be set.
  auto png = ctx.assets.get(window_icon_key(64));
  if (!png) return {};
  g_autofree char* dir = g_build_filename(g_get_user_cache_dir(), "quorvelclient", "tray", nullptr);
  folder = dir;
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) return {};
  const std::string name = "quorvel-launcher";
  g_autofree char* path = g_build_filename(folder.c_str(), (name + ".png").c_str(), nullptr);
  const bool written = g_file_set_contents(path, png->data(), static_cast<gssize>(png->size()), nullptr);
  return written ? name : std::string();
}

}  // namespace

GtkStatusIcon* Tray::Impl::make_status_icon() {
  if (!status) {
    // The list runs from the smallest size to the largest, so its last entry is the best one to
    // scale down. Without a list the status icon starts without an image.
    GdkPixbuf* best = icons ? static_cast<GdkPixbuf*>(g_list_last(icons)->data) : nullptr;
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    status = best ? gtk_status_icon_new_from_pixbuf(best) : gtk_status_icon_new();
    gtk_status_icon_set_title(status, "Quorvel");
    gtk_status_icon_set_tooltip_text(status, "Quorvel");
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_signal_connect(status, "button-press-event", G_CALLBACK(on_status_button), this);
    g_signal_connect(status, "button-release-event", G_CALLBACK(on_status_button), this);
    g_signal_connect(status, "popup-menu", G_CALLBACK(on_status_menu), this);
  }
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(status, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  if (!connected && !system_tray_present() && !warned) {
    warned = true;
    if (on_missing) on_missing("no StatusNotifier host and no system tray on this desktop");
  }
  // The library keeps its own reference.
  return GTK_STATUS_ICON(g_object_ref(status));
}

void Tray::Impl::drop_status_icon() {
  if (!status) return;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_status_icon_set_visible(status, FALSE);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

Tray::Tray(const context::ApplicationContext& ctx, GtkMenu* menu,
           std::function<void(const TrayIconEvent&)> on_icon, std::function<void(std::string)> on_missing)
    : impl_(std::make_unique<Impl>()) {
  // A new menu has a floating reference; sinking it makes this object an owner, independent of the
  // indicator.
  impl_->menu = GTK_MENU(g_object_ref_sink(menu));
  impl_->icons = load_default_window_icon(ctx.assets);
  impl_->on_icon = std::move(on_icon);
  impl_->on_missing = std::move(on_missing);
  std::string folder;
  const std::string icon = write_icon_file(ctx, folder);
  impl_->indicator = APP_INDICATOR(g_object_new(
      quorvel_indicator_get_type(), "id", ctx.config.identifier.c_str(), "category", "ApplicationStatus",
      "icon-name", icon.c_str(), "icon-theme-path", folder.c_str(), nullptr));
  // The stored pointer and the signal must be in place before the status turns active: without the
  // pointer indicator_fallback has no icon to offer.
  g_object_set_data(G_OBJECT(impl_->indicator), kImplKey, impl_.get());
  g_signal_connect(impl_->indicator, "connection-changed", G_CALLBACK(on_connection_changed), impl_.get());
  app_indicator_set_title(impl_->indicator, ctx.product.name.c_str());
  app_indicator_set_menu(impl_->indicator, impl_->menu);
  app_indicator_set_status(impl_->indicator, APP_INDICATOR_STATUS_ACTIVE);
}

Tray::~Tray() {
  if (impl_->indicator) {
    // Clearing the pointer first means that an unfallback during the indicator's teardown only
    // drops the library's reference and no longer touches Impl.
    g_object_set_data(G_OBJECT(impl_->indicator), kImplKey, nullptr);
    g_signal_handlers_disconnect_by_data(impl_->indicator, impl_.get());
    g_object_unref(impl_->indicator);
  }
  if (impl_->status) {
    g_signal_handlers_disconnect_by_data(impl_->status, impl_.get());
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_status_icon_set_visible(impl_->status, FALSE);
    G_GNUC_END_IGNORE_DEPRECATIONS
    g_object_unref(impl_->status);
  }
  if (impl_->icons) g_list_free_full(impl_->icons, g_object_unref);
  gtk_widget_destroy(GTK_WIDGET(impl_->menu));
  g_object_unref(impl_->menu);
}

bool Tray::shown() const {
  if (impl_->connected) return true;
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  return impl_->status && gtk_status_icon_get_visible(impl_->status) &&
         gtk_status_icon_is_embedded(impl_->status);
  G_GNUC_END_IGNORE_DEPRECATIONS
}

// Needs a running application, and a main window that already exists if its events are to reach
// the tray logic; without one the tray is still set up and the call succeeds.
std::expected<void, std::string> setup_tray(AppHandle& app) {
  detail::AppCore& core = *app.core();
  if (!core.ctx) return std::unexpected("the application is not running");

  GtkWidget* menu = gtk_menu_new();
  for (const TrayMenuItem& entry : kTrayMenu) {
    GtkWidget* item = gtk_menu_item_new_with_label(std::string(entry.text).c_str());
    gtk_widget_set_sensitive(item, entry.enabled);
    // The item gets its own copy of the id, because the temporary string ends with this statement;
    // g_free runs when the item goes.
    g_object_set_data_full(G_OBJECT(item), "quorvel-id", g_strdup(std::string(entry.id).c_str()), g_free);
    // The closure owns a heap copy of the weak pointer and deletes it when the handler is removed.
    // A shared pointer would form a cycle, since the core owns the tray and the tray its menu.
    g_signal_connect_data(
        item, "activate", G_CALLBACK(+[](GtkMenuItem* item, gpointer data) {
          const auto& weak = *static_cast<std::weak_ptr<detail::AppCore>*>(data);
          auto core = weak.lock();
          const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "quorvel-id"));
          if (core && id) on_tray_menu_event(*core, id);
        }),
        new std::weak_ptr<detail::AppCore>(core.self),
        [](gpointer data, GClosure*) { delete static_cast<std::weak_ptr<detail::AppCore>*>(data); },
        GConnectFlags(0));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
  }
  gtk_widget_show_all(menu);

  std::weak_ptr<detail::AppCore> weak = core.self;
  core.tray = std::make_unique<Tray>(
      *core.ctx, GTK_MENU(menu),
      [weak](const TrayIconEvent& event) {
        if (auto c = weak.lock()) on_tray_icon_event(*c, event);
      },
      [](std::string cause) { platform::warn_line(std::string(kTrayWarning) + cause); });

  if (std::shared_ptr<TrayWindow> main = main_window(core)) {
    // The handler hears other windows too, so it compares addresses and passes on only the main
    // window's events. The weak target keeps it from prolonging the window's life.
    core.window_handlers.push_back(
        [weak, target = std::weak_ptr<TrayWindow>(main)](AppWindow& window, WindowEvent event) {
          auto c = weak.lock();
          auto t = target.lock();
          if (c && t && static_cast<TrayWindow*>(&window) == t.get()) on_main_window_event(*c, window, event);
        });
  }
  return {};
}

}  // namespace quorvel::shell

G_DEFINE_TYPE(QuorvelIndicator, quorvel_indicator, APP_INDICATOR_TYPE)

static void quorvel_indicator_class_init(QuorvelIndicatorClass* klass) {
  // Replaces the library's own fallback pair. Both hooks must be set together, since the second
  // releases the reference that the first handed out.
  AppIndicatorClass* base = APP_INDICATOR_CLASS(klass);
  base->fallback = quorvel::shell::indicator_fallback;
  base->unfallback = quorvel::shell::indicator_unfallback;
}

static void quorvel_indicator_init(QuorvelIndicator*) {}

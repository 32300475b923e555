/*
 * Turns the PNG images of the asset table into a list of pixbufs, all sizes or none. Each image is
 * fetched by its key and decoded; the first one that is missing, broken or of the wrong size frees
 * the list so far and logs one warning.
 */
#include "shell/window_icon.hpp"

#include <string>

#include "platform/fatal.hpp"

namespace quorvel::shell {

namespace {

GdkPixbuf* decode_png(const std::string& png, int size, std::string& cause) {
  g_autoptr(GdkPixbufLoader) loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  g_autoptr(GError) error = nullptr;
  bool written =
      gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(png.data()), png.size(), &error);
  // The loader must be closed in every case; its error only counts when writing went well.
  bool closed = gdk_pixbuf_loader_close(loader, written ? &error : nullptr);
  GdkPixbuf* pixbuf = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  if (!pixbuf) {
    cause = error ? error->message : "icon image " + std::to_string(size) + " does not decode";
  } else if (gdk_pixbuf_get_width(pixbuf) != size || gdk_pixbuf_get_height(pixbuf) != size) {
    cause = "icon image " + std::to_string(size) + " has the wrong size";
    // Only borrowed from the loader at this point, so there is nothing to release.
    pixbuf = nullptr;
  } else {
    // The loader drops its pixbuf when it is freed at the end of this function; this reference is
    // the caller's.
    g_object_ref(pixbuf);
  }
  return pixbuf;
}

}  // namespace

GList* load_default_window_icon(const context::AssetTable& assets) {
  GList* icons = nullptr;
  std::string cause;
  for (int size : kWindowIconSizes) {
    auto png = assets.get(window_icon_key(size));
    GdkPixbuf* pixbuf = nullptr;
    if (!png) {
      cause = "icon image " + std::to_string(size) + " is missing";
    } else {
      pixbuf = decode_png(*png, size, cause);
    }
    if (!pixbuf) {
      g_list_free_full(icons, g_object_unref);
      platform::warn_line("failed to load the default window icon from the application icon resource: " +
                          cause);
      return nullptr;
    }
    // The list takes over the reference, and appending keeps the order that the tray relies on for
    // the largest image.
    icons = g_list_append(icons, pixbuf);
  }
  return icons;
}

}  // namespace quorvel::shell

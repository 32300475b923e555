#pragma once
// The default window icon, decoded from the PNG images of several sizes in the asset table.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <array>
#include <string>

#include "context/asset_table.hpp"

namespace quorvel::shell {

inline constexpr std::array<int, 6> kWindowIconSizes = {16, 24, 32, 48, 64, 256};

// The key of the icon image of one size. It has no leading "/", so the page scheme, whose
// keys always begin with one, can never serve it.
inline std::string window_icon_key(int size) { return "icons/" + std::to_string(size) + ".png"; }

// Every size of the icon, smallest first, for gtk_window_set_icon_list (the caller frees the
// list with g_list_free_full(list, g_object_unref)). On any failure there is no icon: the
// cause goes to the diagnostic log and the result is empty.
GList* load_default_window_icon(const context::AssetTable& assets);

}  // namespace quorvel::shell

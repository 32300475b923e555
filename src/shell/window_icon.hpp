#pragma once
// The default window icon, decoded from the PNG images in the asset table.
#include <gdk-pixbuf/gdk-pixbuf.h>

#include "context/asset_table.hpp"

namespace quorvel::shell {

// Every size of the icon, smallest first, for gtk_window_set_icon_list (the caller frees the
// list with g_list_free_full(list, g_object_unref)). On any failure there is no icon: the
// cause goes to the diagnostic log and the result is empty.
GList* load_default_window_icon(const context::AssetTable& assets);

}  // namespace quorvel::shell

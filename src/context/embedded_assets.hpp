#pragma once
// The table of files compiled into the executable: the built web UI under "/..." keys and
// the window icon images (shell/window_icon.hpp). Defined by generated code (quorvel_assets).
#include "context/asset_table.hpp"

namespace quorvel::context {

AssetTable embedded_assets();

}  // namespace quorvel::context

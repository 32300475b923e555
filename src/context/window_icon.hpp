#pragma once
// The default window icon travels in the asset table as PNG images of several sizes.
#include <array>
#include <string>

namespace quorvel::context {

inline constexpr std::array<int, 6> kWindowIconSizes = {16, 24, 32, 48, 64, 256};

// The key of the icon image of one size. It has no leading "/", so the page scheme, whose
// keys always begin with one, can never serve it.
inline std::string window_icon_key(int size) { return "icons/" + std::to_string(size) + ".png"; }

}  // namespace quorvel::context

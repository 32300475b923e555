#pragma once
// Path rules that must give the same answer on every platform, because stored paths may
// have been written by a Windows build: "/" and "\" both separate, repeated separators
// count as one, a drive letter matches in either case, every other part matches exactly.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::platform {

std::vector<std::string_view> path_components(std::string_view path);

bool same_path(std::string_view a, std::string_view b);

// True when `path` is `prefix` or lies below it.
bool path_starts_with(std::string_view path, std::string_view prefix);

// Drops a leading "\\?\" before a drive letter when the plain path means the same
// (ordinary names only, no reserved device names, at most 260 UTF-16 units).
std::string simplify_verbatim(std::string_view path);

}  // namespace quorvel::platform

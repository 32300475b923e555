#pragma once
// The one way the launcher removes a folder with everything in it. Every step works relative
// to a folder it holds open and removes a link as a link, never following it, so a folder
// that someone swaps for a link during the walk leads nowhere else; std::filesystem's
// remove_all looks each path up again from the top. A read-only entry of ours goes too.
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "platform/folder_fd.hpp"

namespace quorvel::platform {

// A test's look into a removal: called with each folder's path (relative to the removal's
// `base`) just before that folder is opened.
using RemovalHook = std::function<void(const std::filesystem::path& folder)>;

struct TreeRemoval {
  std::filesystem::path base;    // the caller's own folder, taken as it stands
  int base_fd = -1;              // when open: the folder `base` names, used instead of its path
  std::filesystem::path inside;  // what goes, below base: no part of it may be a link
  // When set, only that folder goes: anything else under the name is left alone (ESTALE).
  std::optional<FileId> expected;
  bool content_only = false;  // the folder stays, emptied
  RemovalHook hook;
};

// Missing (at any part of the way) counts as removed. Every entry that can go goes; the
// first failure is given as its errno.
std::expected<void, int> remove_tree(const TreeRemoval& removal);

}  // namespace quorvel::platform

/*
 * Keeps at most one record per server, platform and game when an installation is recorded, and
 * looks up the installed slug for such a slot. Both functions match through same_slot, which
 * ignores the version, so reinstalling the same version also counts as a replacement.
 */
#include "games/bookkeeping.hpp"

#include <algorithm>

#include "api/platform_id.hpp"

namespace quorvel::games {

namespace {

bool same_slot(const app::InstalledVersion& a, const std::string& server, const std::string& platform,
               int64_t game_id) {
  return a.server == server && a.platform == platform && a.game_id == game_id;
}

}  // namespace

std::optional<app::InstalledVersion> record_install(std::vector<app::InstalledVersion>& installs,
                                                    app::InstalledVersion record) {
  std::optional<app::InstalledVersion> replaced;
  std::vector<app::InstalledVersion> kept;
  kept.reserve(installs.size() + 1);
  for (auto& existing : installs) {
    if (same_slot(existing, record.server, record.platform, record.game_id)) {
      // Only the first match is kept for the caller; later ones are dropped. With [A1, B, A2] and
      // a new A3, the list becomes [B, A3] and A1 is returned.
      if (!replaced) replaced = std::move(existing);
    } else {
      kept.push_back(std::move(existing));
    }
  }
  // Must follow the loop, which still reads the record's fields to compare slots.
  kept.push_back(std::move(record));
  installs = std::move(kept);
  return replaced;
}

std::optional<std::string> find_installed_slug(const std::vector<app::InstalledVersion>& installs,
                                               const std::string& server, int64_t game_id) {
  const std::string platform = api::platform_id();
  auto it = std::find_if(installs.begin(), installs.end(), [&](const app::InstalledVersion& v) {
    return same_slot(v, server, platform, game_id);
  });
  if (it == installs.end()) return std::nullopt;
  return it->version_slug;
}

}  // namespace quorvel::games

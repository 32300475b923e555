/*
 * Guards a process-wide set of held keys with one mutex: taking a claim inserts its key,
 * destroying the claim erases it, and a key already in the set is refused.
 */
#include "games/install_claims.hpp"

#include <mutex>
#include <set>

namespace quorvel::games {

namespace {

std::mutex claims_mutex;
std::set<std::string>& claims() {
  static std::set<std::string> held;
  return held;
}

}  // namespace

std::optional<InstallClaim> InstallClaim::take(std::string key) {
  std::lock_guard lock(claims_mutex);
  if (!claims().insert(key).second) return std::nullopt;
  return InstallClaim(std::move(key));
}

std::optional<InstallClaim> InstallClaim::for_game(const std::string& server, int64_t game_id) {
  return take("game\n" + server + "\n" + std::to_string(game_id));
}

InstallClaim::~InstallClaim() {
  // Moving a claim, as take does into its optional, empties the source's key, so only the final
  // holder gives it back.
  if (key_.empty()) return;
  std::lock_guard lock(claims_mutex);
  claims().erase(key_);
}

}  // namespace quorvel::games

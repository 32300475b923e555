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

std::optional<InstallClaim> InstallClaim::for_folder(const std::filesystem::path& staging) {
  // Links resolved as far as the folders exist, so two download directories that are one
  // folder still collide.
  std::error_code ec;
  auto resolved = std::filesystem::weakly_canonical(staging, ec);
  if (ec) resolved = std::filesystem::absolute(staging, ec).lexically_normal();
  return take("folder\n" + resolved.native());
}

InstallClaim::~InstallClaim() {
  if (key_.empty()) return;
  std::lock_guard lock(claims_mutex);
  claims().erase(key_);
}

}  // namespace quorvel::games

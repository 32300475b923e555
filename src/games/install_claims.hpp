#pragma once
// Two installations writing the same staging folder, or the same game, corrupt each other:
// each running installation holds claims that a second one is refused on.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "games/texts.hpp"

namespace quorvel::games {

class InstallClaim {
 public:
  // None when another installation holds it.
  static std::optional<InstallClaim> for_game(const std::string& server, int64_t game_id);
  // Looks at the file system: call it on the blocking pool.
  static std::optional<InstallClaim> for_folder(const std::filesystem::path& staging);

  InstallClaim(InstallClaim&& other) noexcept : key_(std::move(other.key_)) { other.key_.clear(); }
  InstallClaim& operator=(InstallClaim&&) = delete;
  InstallClaim(const InstallClaim&) = delete;
  ~InstallClaim();

 private:
  explicit InstallClaim(std::string key) : key_(std::move(key)) {}
  static std::optional<InstallClaim> take(std::string key);
  std::string key_;
};

}  // namespace quorvel::games

#pragma once
// Two installations of the same game in one launcher would each replace the other's record:
// each running installation holds a claim that a second one is refused on. Its folders are
// held against every launcher by StagingLock.
#include <cstdint>
#include <optional>
#include <string>

#include "games/texts.hpp"

namespace quorvel::games {

class InstallClaim {
 public:
  // None when another installation holds it.
  static std::optional<InstallClaim> for_game(const std::string& server, int64_t game_id);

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

#pragma once
// What the game commands hand the web UI: owned plain records, built by the conversions of
// the catalogue and the manifest.
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::games {

struct GameView {
  int64_t id = 0;
  std::string name;
  std::string slug;
  std::optional<std::string> cover;  // absolute URL once the command has resolved it
  std::optional<std::string> tagline;
  std::optional<std::string> description;
  bool public_page = false;

  bool operator==(const GameView&) const = default;
};

struct GameVersionView {
  int64_t id = 0;
  int64_t game_id = 0;
  std::string game_slug;
  std::string name;
  std::string slug;
  std::string launch_executable;
  std::string channel;
  std::optional<std::string> operating_system;
  std::optional<std::string> architecture;
  std::optional<std::string> release_notes;
  std::optional<std::string> created_at;  // RFC 3339, the server's offset kept

  bool operator==(const GameVersionView&) const = default;
};

struct ManifestEntryView {
  std::string file_name;  // as the server gave it, "/" or "\" separated
  std::string hash;       // SHA-256 as hexadecimal text
  int64_t size = 0;

  bool operator==(const ManifestEntryView&) const = default;
};

// One message of the install's progress channel.
struct InstallProgress {
  int64_t downloaded_bytes = 0;
  int64_t total_bytes = 0;

  bool operator==(const InstallProgress&) const = default;
};

// {"downloadedBytes":N,"totalBytes":M}
std::string install_progress_json(const InstallProgress& progress);

}  // namespace quorvel::games

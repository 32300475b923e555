#pragma once
// What the game commands hand the web UI: owned plain records, built by the conversions of
// the catalogue and the manifest, each with the field table its JSON is written from.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "app/view_json.hpp"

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

  // An absent cover leaves its key out; the absent texts are null.
  static constexpr auto json_fields() {
    using V = GameView;
    return std::tuple{app::json_field("id", &V::id),
                      app::json_field("name", &V::name),
                      app::json_field("slug", &V::slug),
                      app::json_field_if_present("cover", &V::cover),
                      app::json_field("tagline", &V::tagline),
                      app::json_field("description", &V::description),
                      app::json_field("publicPage", &V::public_page)};
  }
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

  // The four optional keys are left out when absent.
  static constexpr auto json_fields() {
    using V = GameVersionView;
    return std::tuple{app::json_field("id", &V::id),
                      app::json_field("gameId", &V::game_id),
                      app::json_field("gameSlug", &V::game_slug),
                      app::json_field("name", &V::name),
                      app::json_field("slug", &V::slug),
                      app::json_field("launchExecutable", &V::launch_executable),
                      app::json_field("channel", &V::channel),
                      app::json_field_if_present("operatingSystem", &V::operating_system),
                      app::json_field_if_present("architecture", &V::architecture),
                      app::json_field_if_present("releaseNotes", &V::release_notes),
                      app::json_field_if_present("createdAt", &V::created_at)};
  }
};

struct ManifestEntryView {
  std::string file_name;  // as the server gave it, "/" or "\" separated
  std::string hash;       // SHA-256 as hexadecimal text
  int64_t size = 0;

  bool operator==(const ManifestEntryView&) const = default;

  static constexpr auto json_fields() {
    using V = ManifestEntryView;
    return std::tuple{app::json_field("fileName", &V::file_name), app::json_field("hash", &V::hash),
                      app::json_field("size", &V::size)};
  }
};

// One message of the install's progress channel.
struct InstallProgress {
  int64_t downloaded_bytes = 0;
  int64_t total_bytes = 0;

  bool operator==(const InstallProgress&) const = default;

  static constexpr auto json_fields() {
    using V = InstallProgress;
    return std::tuple{app::json_field("downloadedBytes", &V::downloaded_bytes),
                      app::json_field("totalBytes", &V::total_bytes)};
  }
};

// {"downloadedBytes":N,"totalBytes":M}
std::string install_progress_json(const InstallProgress& progress);

}  // namespace quorvel::games

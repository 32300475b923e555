#pragma once
// The arguments of the game commands that take any, each key with the member it fills, in
// decoding order. The command table and the rows both read these; see ipc/arg_fields.hpp.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>

#include "ipc/arg_fields.hpp"

namespace quorvel::games {

using ipc::arg_field;

// api_get_game_versions
struct GetGameVersionsArgs {
  std::optional<std::string> channel;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("channel", &GetGameVersionsArgs::channel));
  }
};

// api_get_version_history
struct GetVersionHistoryArgs {
  int64_t game_id;
  std::optional<std::string> channel;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameId", &GetVersionHistoryArgs::game_id),
                      arg_field("channel", &GetVersionHistoryArgs::channel));
  }
};

// api_get_manifest
struct GetManifestArgs {
  std::string version_slug;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("versionSlug", &GetManifestArgs::version_slug));
  }
};

// api_install_version: the progress goes to the page's channel.
struct InstallVersionArgs {
  int64_t game_id;
  std::string version_slug;
  std::string version_name;
  std::shared_ptr<ipc::Channel> on_progress;
  static constexpr auto arg_fields() {
    return std::tuple(arg_field("gameId", &InstallVersionArgs::game_id),
                      arg_field("versionSlug", &InstallVersionArgs::version_slug),
                      arg_field("versionName", &InstallVersionArgs::version_name),
                      arg_field("onProgress", &InstallVersionArgs::on_progress));
  }
};

// api_launch_game
struct LaunchGameArgs {
  int64_t game_id;
  static constexpr auto arg_fields() { return std::tuple(arg_field("gameId", &LaunchGameArgs::game_id)); }
};

}  // namespace quorvel::games

// Reading config.json: the record reader's rules, with every key of an installed version
// required and `installs` defaulting to an empty list.
#include "api/json/record.hpp"
#include "app/app_config.hpp"

template <>
struct quorvel::api::json::RecordTraits<quorvel::app::InstalledVersion> {
  using V = quorvel::app::InstalledVersion;
  static constexpr std::string_view name = "InstalledVersion";
  static constexpr auto fields = std::tuple{
      field("server", &V::server),
      field("gameId", &V::game_id),
      field("platform", &V::platform),
      field("versionSlug", &V::version_slug),
      field("versionName", &V::version_name),
      field("path", &V::path),
  };
};

template <>
struct quorvel::api::json::RecordTraits<quorvel::app::AppConfig> {
  using C = quorvel::app::AppConfig;
  static constexpr std::string_view name = "AppConfig";
  static constexpr auto fields = std::tuple{
      field("download_dir", &C::download_dir),
      field_or_default("installs", &C::installs),
  };
};

namespace quorvel::app {

std::expected<AppConfig, api::json::ReadError> parse_app_config(std::string_view bytes) {
  return api::json::read_record<AppConfig>(bytes);
}

}  // namespace quorvel::app

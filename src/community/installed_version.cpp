#include "community/installed_version.hpp"

#include "api/platform_id.hpp"

namespace quorvel::community {

boost::asio::awaitable<std::optional<std::string>> installed_version_slug(app::AppState& state,
                                                                          int64_t game_id) {
  const std::string platform = api::platform_id();
  auto config = co_await state.config->lock();
  for (const app::InstalledVersion& install : config->installs) {
    if (install.server == state.api_base_url && install.platform == platform && install.game_id == game_id) {
      co_return install.version_slug;
    }
  }
  co_return std::nullopt;
}

}  // namespace quorvel::community

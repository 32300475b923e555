/*
 * Waits for the config lock, then has find_installed_slug search the installs while the guard is
 * still held in the coroutine frame.
 */
#include "community/installed_version.hpp"

#include "games/bookkeeping.hpp"

namespace quorvel::community {

boost::asio::awaitable<std::optional<std::string>> installed_version_slug(app::AppState& state,
                                                                          int64_t game_id) {
  auto config = co_await state.config->lock();
  co_return games::find_installed_slug(config->installs, state.api_base_url, game_id);
}

}  // namespace quorvel::community

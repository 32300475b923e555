#pragma once
// Installing (or updating) a version of a game into the download directory.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>

#include "app/app_state.hpp"
#include "games/entry_download.hpp"
#include "games/install_fs.hpp"

namespace quorvel::games {

// Fetches the manifest, downloads every file into D/.staging/F with its size and digest
// checked, swaps it into D/F, records it in config.json and removes the replaced version's
// folder. Progress goes to on_progress from the download's thread (see ProgressSink).
// Gives nothing or the one text the player sees.
boost::asio::awaitable<std::expected<void, std::string>> install_version(
    app::AppState& state, int64_t game_id, std::string version_slug, std::string version_name,
    ProgressSink on_progress, const InstallFs& files = real_install_fs());

// The command: its result is null.
boost::asio::awaitable<std::expected<void, std::string>> api_install_version(app::AppState& state,
                                                                             int64_t game_id,
                                                                             std::string version_slug,
                                                                             std::string version_name,
                                                                             ProgressSink on_progress);

}  // namespace quorvel::games

#pragma once
// A version's manifest for the web UI and the installation, and what is installed here.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "api/records/games.hpp"
#include "api/rest/error_object.hpp"
#include "app/app_state.hpp"
#include "games/texts.hpp"
#include "games/views.hpp"

namespace quorvel::games {

// Presence only, in the order file name, hash, size; the installation judges the values.
std::expected<ManifestEntryView, api::rest::ErrorObject> manifest_entry_from_response(
    api::records::ManifestEntry entry);

// The converted manifest of a version, or the player's text of the failure.
boost::asio::awaitable<std::expected<std::vector<ManifestEntryView>, std::string>> fetch_manifest(
    api::Configuration config, std::string version_slug);

// The sum of the sizes; a sum beyond the 64-bit range is kInvalidManifest.
std::expected<int64_t, std::string> manifest_total(const std::vector<ManifestEntryView>& entries);

// The record was made against this server and platform and its folder exists (a link is
// followed). Asks the file system.
bool installed_for_current_server(const app::InstalledVersion& version, const app::AppState& state);

boost::asio::awaitable<std::expected<std::vector<ManifestEntryView>, std::string>> api_get_manifest(
    app::AppState& state, std::string version_slug);
// Has no failure of its own. Puts back first what an interrupted swap left in a backup.
boost::asio::awaitable<std::vector<app::InstalledVersion>> api_get_installed_versions(app::AppState& state);

}  // namespace quorvel::games

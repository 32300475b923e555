/*
 * Fetches a version's manifest and converts it entry by entry, where one incomplete entry fails
 * the whole manifest, and adds up its sizes with an overflow check. It also lists what is
 * installed for the current server and platform: the records are copied under the config lock,
 * then repaired and filtered on the blocking pool, so slow folder tests hold up neither the lock
 * nor the coroutine's thread.
 */
#include "games/manifest.hpp"

#include "api/operations/manifests.hpp"
#include "api/platform_id.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/conversions.hpp"
#include "api/rest/texts.hpp"
#include "games/interrupted_swap.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::games {

namespace rest = api::rest;

std::expected<ManifestEntryView, rest::ErrorObject> manifest_entry_from_response(
    api::records::ManifestEntry entry) {
  // The first missing field decides the text: an entry without hash and size is reported as
  // missing its hash. An empty name or a size of 0 is present and passes.
  if (!entry.file_name) return std::unexpected(rest::ErrorObject("Manifest entry is missing a file name"));
  if (!entry.hash) return std::unexpected(rest::ErrorObject("Manifest entry is missing a hash"));
  if (!entry.size) return std::unexpected(rest::ErrorObject("Manifest entry is missing a file size"));
  return ManifestEntryView{std::move(*entry.file_name), std::move(*entry.hash), *entry.size};
}

boost::asio::awaitable<std::expected<std::vector<ManifestEntryView>, std::string>> fetch_manifest(
    api::Configuration config, std::string version_slug) {
  auto answer = co_await api::operations::get_manifest(std::move(config), std::move(version_slug));
  if (!answer) {
    co_return std::unexpected(
        rest::api_error_text(rest::to_api_error_get_manifest(std::move(answer.error()))));
  }
  std::vector<ManifestEntryView> entries;
  entries.reserve(answer->size());
  for (auto& entry : *answer) {
    auto view = manifest_entry_from_response(std::move(entry));
    if (!view) co_return std::unexpected(rest::api_error_text(std::move(view.error())));
    entries.push_back(std::move(*view));
  }
  co_return entries;
}

std::expected<int64_t, std::string> manifest_total(const std::vector<ManifestEntryView>& entries) {
  int64_t total = 0;
  for (const auto& entry : entries) {
    // The builtin returns true on overflow, where a plain signed addition would be undefined: a
    // total of 9223372036854775807 plus a size of 1 is refused. An empty manifest adds up to 0.
    if (__builtin_add_overflow(total, entry.size, &total))
      return std::unexpected(std::string(kInvalidManifest));
  }
  return total;
}

bool installed_for_current_server(const app::InstalledVersion& version, const app::AppState& state) {
  if (version.server != state.api_base_url || version.platform != api::platform_id()) return false;
  std::error_code ec;
  // With the error code a folder that cannot be examined counts as not installed instead of
  // throwing.
  return std::filesystem::is_directory(version.path, ec);
}

boost::asio::awaitable<std::expected<std::vector<ManifestEntryView>, std::string>> api_get_manifest(
    app::AppState& state, std::string version_slug) {
  api::Configuration config = co_await rest::api_config(*state.api);
  co_return co_await fetch_manifest(std::move(config), std::move(version_slug));
}

boost::asio::awaitable<std::vector<app::InstalledVersion>> api_get_installed_versions(app::AppState& state) {
  std::vector<app::InstalledVersion> copies;
  {
    auto config = co_await state.config->lock();
    copies = config->installs;
  }
  // The folder tests run on the blocking pool, without the lock; a version that an
  // interrupted swap left in its backup counts as installed once it is back.
  auto keep_current = [&state, &copies] {
    // Must come before the filter, which would drop a version whose folder is still only in its
    // backup.
    restore_interrupted_swaps(copies);
    std::erase_if(copies,
                  [&](const app::InstalledVersion& v) { return !installed_for_current_server(v, state); });
  };
  try {
    // The lambda refers to this coroutine's locals, so it has to be awaited here and not left
    // running.
    co_await runtime::run_blocking(keep_current);
  } catch (const runtime::BackgroundTaskFailed&) {
    // The copies may still hold unfiltered records at this point, so none are reported.
    copies.clear();
  }
  co_return copies;
}

}  // namespace quorvel::games

#include "games/install.hpp"

#include <memory>
#include <optional>
#include <stdexcept>

#include <boost/asio/strand.hpp>
#include <boost/asio/this_coro.hpp>

#include "api/operations/manifests.hpp"
#include "api/platform_id.hpp"
#include "api/rest/api_config.hpp"
#include "api/rest/conversions.hpp"
#include "api/rest/texts.hpp"
#include "games/bookkeeping.hpp"
#include "games/check_pipeline.hpp"
#include "games/install_claims.hpp"
#include "games/manifest.hpp"
#include "games/paths.hpp"
#include "games/previous_version.hpp"
#include "games/staged_files.hpp"
#include "games/staging_lock.hpp"
#include "games/swap.hpp"
#include "games/texts.hpp"
#include "platform/co_try.hpp"
#include "platform/path_compare.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::games {

namespace fs = std::filesystem;
namespace rest = api::rest;
using Result = std::expected<void, std::string>;

namespace {

// A file whose body has arrived, waiting for its flush and check.
struct ReceivedFile {
  std::unique_ptr<EntryDownload> file;
  std::optional<std::string> read_error;
};

// One manifest file: the request, then (on a success head) folder, file and every piece.
boost::asio::awaitable<std::expected<ReceivedFile, std::string>> receive_entry(
    app::AppState& state, const std::string& version_slug, const ManifestEntryView& entry, int staging,
    ProgressCounter& progress, const boost::asio::any_io_executor& file_work) {
  CO_TRY(auto relative, safe_relative_path(entry.file_name));
  // A fresh copy per file: a sign-in during a long installation applies to the next file.
  api::Configuration config = co_await rest::api_config(*state.api);

  auto file = std::make_unique<EntryDownload>(entry, staging, std::move(relative), progress);
  EntryDownload* target = file.get();
  rest::RawBodySink sink{
      .on_head = [target](const api::HttpHead&) { target->open(); },
      .on_chunk = [target](std::span<const char> piece) { return target->feed(piece); },
      .on_whole = [target](const api::HttpHead&, std::string body) { target->keep_whole(std::move(body)); },
      .consumer = file_work,
  };
  std::string slug = version_slug, path = entry.file_name;
  auto answer = co_await api::operations::download_file_by_path(std::move(config), std::move(slug),
                                                                std::move(path), std::move(sink));
  ReceivedFile received{std::move(file), std::nullopt};
  if (!answer) {
    // Before the head the request itself failed; after it, reading the body did.
    if (!received.file->answered()) {
      co_return std::unexpected(
          rest::api_error_text(rest::to_api_error_download_file_by_path(std::move(answer.error()))));
    }
    const auto* transport = answer.error().transport();
    received.read_error = transport ? transport->message : rest::display_client_error(answer.error());
  }
  co_return received;
}

// Files received and not yet checked: enough that the writing and checking of small files
// overlaps the next downloads; each may hold a body that came whole, so this bounds memory.
constexpr size_t kChecksInFlight = 4;

// The staging folder a failed installation leaves to remove, with the lock on it kept
// until it is gone so no later installation into that folder loses its files.
struct FailedDownload {
  std::optional<InstallFolders> folders;
  std::optional<StagingLock> lock;
};

// The folders of the version, checked against every other game's installation.
boost::asio::awaitable<std::expected<InstallFolders, std::string>> version_folders(
    app::AppState& state, int64_t game_id, const std::string& version_name) {
  fs::path download_dir;
  {
    auto dir = co_await state.download_dir->lock();
    download_dir = *dir;
  }
  CO_TRY(auto folder_name, version_folder_name(version_name));
  InstallFolders folders = install_folders(download_dir, folder_name);
  {
    // Installing over another game's version would leave that game's record pointing at
    // files that are no longer its own.
    auto config = co_await state.config->lock();
    for (const auto& other : config->installs) {
      if (other.game_id != game_id && platform::same_path(other.path.native(), folders.version.native())) {
        co_return std::unexpected(std::string(kFolderOfAnotherGame));
      }
    }
  }
  co_return folders;
}

// What an earlier, interrupted installation left: its swap is undone, its download removed
// from the staging folder this installation now holds.
Result clear_staging(const InstallFs& files, const InstallFolders& folders, const StagingLock& lock) {
  restore_interrupted_swap(files, folders);
  platform::TreeRemoval leftover = removal_of(folders, folders.staging, lock.staging_id());
  leftover.content_only = true;
  auto removed = files.remove_all(leftover);
  if (!removed) return std::unexpected(std::string(kFailedDownloadNotRemovedPrefix) + removed.error());
  return {};
}

boost::asio::awaitable<Result> download_entries(app::AppState& state, const std::string& version_slug,
                                                const std::vector<ManifestEntryView>& entries, int staging,
                                                ProgressCounter& progress, std::vector<StagedFile>& staged) {
  // Files are downloaded one after the other; each is checked while the next ones download,
  // all are flushed in one pass before the swap, and a failure is reported in manifest order
  // (an earlier file's failed check before a later file's failed request). Every file
  // operation (folders, files, writes, checks) runs on one strand of the blocking pool, so
  // the disk sees them in manifest order, as if each file were finished before the next, and
  // the progress count has one writer at a time.
  auto* rt = runtime::Runtime::current();
  if (rt == nullptr) throw std::logic_error("installation outside a runtime");
  const boost::asio::any_io_executor file_work = boost::asio::make_strand(rt->blocking_pool().get_executor());
  CheckPipeline checks(co_await boost::asio::this_coro::executor, kChecksInFlight, file_work);
  for (const auto& entry : entries) {
    Result room = co_await checks.make_room();
    if (!room) co_return room;
    auto received = co_await receive_entry(state, version_slug, entry, staging, progress, file_work);
    if (!received) {
      Result earlier = co_await checks.finish();
      if (!earlier) co_return earlier;
      co_return std::unexpected(std::move(received.error()));
    }
    // The strand runs one check at a time, so the list has one writer.
    checks.start(
        [received = std::make_shared<ReceivedFile>(std::move(*received)), &staged, &entry]() -> Result {
          Result checked = received->file->finish(received->read_error);
          if (checked)
            staged.push_back({entry.file_name, received->file->relative(), received->file->file_id()});
          received->file.reset();
          return checked;
        });
  }
  co_return co_await checks.finish();
}

// The installation's record replaces the version it supersedes, whose folder then goes
// unless that version is running.
boost::asio::awaitable<Result> record_install_and_tidy(app::AppState& state, int64_t game_id,
                                                       const std::string& version_slug,
                                                       const std::string& version_name,
                                                       const InstallFs& files,
                                                       const InstallFolders& folders) {
  app::InstalledVersion record{state.api_base_url, game_id,      api::platform_id(),
                               version_slug,       version_name, folders.version};
  std::optional<app::InstalledVersion> replaced;
  Result saved = co_await app::update_config(
      state, [&](app::AppConfig& config) { replaced = record_install(config.installs, std::move(record)); });
  if (!saved) co_return saved;

  bool running = false;
  {
    auto games = co_await state.running_games->lock();
    running = games->contains(game_id);
  }
  if (auto old = previous_version_to_remove(replaced, folders.version, running)) {
    co_await runtime::run_blocking([&] {
      remove_previous_version(files, *old, replaced->version_name, folders.download_dir, folders.version);
    });
  }
  co_return Result{};
}

boost::asio::awaitable<Result> install_body(app::AppState& state, int64_t game_id, std::string version_slug,
                                            std::string version_name, ProgressSink on_progress,
                                            const InstallFs& files, FailedDownload& failed) {
  auto game_claim = InstallClaim::for_game(state.api_base_url, game_id);
  if (!game_claim) co_return std::unexpected(std::string(kAlreadyInstalling));

  api::Configuration config = co_await rest::api_config(*state.api);
  CO_TRY(auto entries, co_await fetch_manifest(std::move(config), version_slug));
  if (entries.empty()) co_return std::unexpected(std::string(kEmptyManifest));
  CO_TRY(auto total, manifest_total(entries));

  CO_TRY(const InstallFolders folders, co_await version_folders(state, game_id, version_name));

  // Held until the installation ends, so no other launcher's tidying or installation takes
  // the folders meanwhile.
  CO_TRY(auto lock, co_await runtime::run_blocking([&] { return StagingLock::for_install(folders); }));
  if (!lock) co_return std::unexpected(std::string(kAlreadyInstalling));
  failed.lock.emplace(std::move(*lock));
  const StagingLock& held = *failed.lock;

  Result cleared = co_await runtime::run_blocking([&] { return clear_staging(files, folders, held); });
  if (!cleared) co_return cleared;
  failed.folders = folders;

  ProgressCounter progress{.total = total, .sink = std::move(on_progress)};
  std::vector<StagedFile> staged;
  Result downloaded =
      co_await download_entries(state, version_slug, entries, held.staging_fd(), progress, staged);
  if (!downloaded) co_return downloaded;
  Result flushed = co_await runtime::run_blocking([&] {
    Result synced = flush_staging(files, folders.staging);
    if (!synced) return synced;
    return check_staged_files(folders, held.staging_id(), staged);
  });
  if (!flushed) co_return flushed;

  Result swapped = co_await runtime::run_blocking([&] { return swap_into_place(files, folders); });
  if (!swapped) co_return swapped;
  failed.folders.reset();

  co_return co_await record_install_and_tidy(state, game_id, version_slug, version_name, files, folders);
}

}  // namespace

boost::asio::awaitable<Result> install_version(app::AppState& state, int64_t game_id,
                                               std::string version_slug, std::string version_name,
                                               ProgressSink on_progress, const InstallFs& files) {
  FailedDownload failed;
  Result result;
  try {
    result = co_await install_body(state, game_id, std::move(version_slug), std::move(version_name),
                                   std::move(on_progress), files, failed);
  } catch (const runtime::BackgroundTaskFailed& e) {
    result = std::unexpected(std::string(e.what()));
  }
  if (failed.folders) {
    auto remove = [&] { remove_failed_download(files, *failed.folders, failed.lock->staging_id()); };
    try {
      co_await runtime::run_blocking(remove);
    } catch (const runtime::BackgroundTaskFailed&) {
    }
  }
  co_return result;
}

boost::asio::awaitable<Result> api_install_version(app::AppState& state, int64_t game_id,
                                                   std::string version_slug, std::string version_name,
                                                   ProgressSink on_progress) {
  co_return co_await install_version(state, game_id, std::move(version_slug), std::move(version_name),
                                     std::move(on_progress));
}

}  // namespace quorvel::games

/*
 * Prepares the configuration and download folder in a fixed order: the config folder, the file,
 * the download folder, then a save if the folder differs from the stored one. Loading comes before
 * settling because the stored folder is the first candidate. Problems go to the warning sink and
 * the state is returned regardless.
 */
#include "app/startup.hpp"

#include "app/texts.hpp"
#include "build_settings.hpp"
#include "platform/env.hpp"
#include "platform/path_compare.hpp"
#include "platform/sys_error.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::app {

namespace fs = std::filesystem;

namespace {

// A file that could not be read is kept beside the new one rather than overwritten: it
// holds the player's install records.
boost::asio::awaitable<std::error_code> keep_unreadable(fs::path config_path) {
  try {
    auto keep = [config_path] {
      std::error_code ec;
      fs::path backup = config_path;
      backup += ".bak";
      // A missing file leaves the error code clear, so the caller goes on to save. An existing
      // backup is replaced by the rename.
      if (fs::exists(config_path, ec)) fs::rename(config_path, backup, ec);
      return ec;
    };
    std::error_code ec = co_await runtime::run_blocking(std::move(keep));
    co_return ec;
  } catch (const runtime::BackgroundTaskFailed&) {
    co_return std::make_error_code(std::errc::io_error);
  }
}

}  // namespace

std::string api_base_url_from_env() {
  if (auto value = platform::env_utf8("API_BASE_URL")) return *value;
  return std::string(build::kDefaultApiBaseUrl);
}

boost::asio::awaitable<StartupState> load_startup_state(WarningSink warn) {
  StartupState out;
  out.config_path = config_file_path();

  if (out.config_path.has_parent_path()) {
    std::error_code ec = co_await create_folders(out.config_path.parent_path());
    if (ec) {
      warn(std::string(kConfigFolderFailedWarning) + platform::os_error_text(ec));
    }
  }

  std::expected<AppConfig, std::string> loaded = co_await load_config(out.config_path);
  // Remembered because the loaded configuration is replaced by defaults, and the save below must
  // know that the old file still holds data.
  const bool unreadable = !loaded.has_value();
  if (loaded) {
    out.config = std::move(*loaded);
  } else {
    warn(std::string(kConfigLoadFailedWarning) + loaded.error());
  }

  std::filesystem::path settled = co_await settle_download_dir(out.config.download_dir, warn);
  out.download_dir = std::move(settled);

  const bool unchanged = out.config.download_dir &&
                         platform::same_path(out.config.download_dir->native(), out.download_dir.native());
  if (!unchanged) {
    out.config.download_dir = out.download_dir;
    std::error_code kept;
    // The old file has to be moved aside before save_config writes to the same path. If that move
    // fails, the save is skipped, and the settled folder lives only in the returned state.
    if (unreadable) {
      std::error_code backup = co_await keep_unreadable(out.config_path);
      kept = backup;
    }
    if (kept) {
      warn(std::string(kConfigSaveFailedWarning) + std::string(kUnreadableConfigNotKept) +
           platform::os_error_text(kept));
    } else {
      std::expected<void, std::string> saved = co_await save_config(out.config_path, out.config);
      if (!saved) warn(std::string(kConfigSaveFailedWarning) + saved.error());
    }
  }
  co_return out;
}

}  // namespace quorvel::app

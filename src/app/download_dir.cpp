/*
 * Chooses and checks the folder that games are installed under. Start-up tries the stored folder
 * first: a check on its text, creation, resolving of links, then the same check on the resolved
 * path. When any step turns it down, the default folder is created and resolved instead. Disk
 * creation runs on the blocking pool, while resolving runs directly in the coroutine.
 */
#include "app/download_dir.hpp"

#include <algorithm>

#include "app/texts.hpp"
#include "platform/folders.hpp"
#include "platform/path_compare.hpp"
#include "platform/sys_error.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::app {

namespace fs = std::filesystem;

namespace {

// One part that is neither a lone separator nor a drive is enough. The parts "C:" and "\" give
// false; a further "games" makes it true.
bool has_parent(const fs::path& path) {
  auto parts = platform::path_components(path.native());
  for (auto part : parts) {
    const bool root = part.size() == 1 && (part[0] == '/' || part[0] == '\\');
    const bool drive = part.size() == 2 && part[1] == ':';
    if (!root && !drive) return true;
  }
  return false;
}

// An empty result sends settle_download_dir on to the default folder, so no failure here stops
// start-up.
boost::asio::awaitable<std::optional<fs::path>> settle_stored(fs::path stored, WarningSink warn) {
  // A stored folder that is refused anyway must not be created first.
  if (auto lexical = validate_download_dir(lexical_absolute(stored)); !lexical) {
    warn(std::string(kStoredDownloadDirInvalidWarning) + lexical.error());
    co_return std::nullopt;
  }
  std::error_code made = co_await create_folders(stored);
  if (made) {
    warn(std::string(kStoredDownloadDirFailedWarning) + platform::os_error_text(made));
    co_return std::nullopt;
  }
  auto canonical = canonical_simplified(stored);
  if (!canonical) co_return std::nullopt;
  // Links may lead somewhere the lexical form did not show.
  if (auto valid = validate_download_dir(*canonical); !valid) {
    warn(std::string(kStoredDownloadDirInvalidWarning) + valid.error());
    co_return std::nullopt;
  }
  co_return *canonical;
}

}  // namespace

boost::asio::awaitable<std::error_code> create_folders(fs::path path) {
  try {
    // Named, not a temporary: g++ 12 destroys a lambda temporary in a co_await twice.
    auto create = [path] {
      std::error_code e;
      fs::create_directories(path, e);
      return e;
    };
    std::error_code ec = co_await runtime::run_blocking(std::move(create));
    co_return ec;
  } catch (const runtime::BackgroundTaskFailed&) {
  }
  co_return std::make_error_code(std::errc::io_error);
}

fs::path default_download_dir() {
  if (auto data = platform::app_data_dir()) return *data / "games";
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (!ec) return cwd / "games";
  return fs::path("games");
}

std::expected<void, std::string> validate_download_dir(const fs::path& path) {
  auto refuse = [] { return std::unexpected(std::string(kInvalidDownloadDir)); };
  if (!has_parent(path)) return refuse();
  auto below = [&](const std::string& folder) { return platform::path_starts_with(path.native(), folder); };
  // An exception counts only for its own entry. If /a is guarded but allows /a/b, then /a/b/c
  // passes this entry, yet a separate entry guarding /a/b/c would still refuse it.
  for (const auto& guarded : platform::protected_folders()) {
    if (below(guarded.folder) &&
        std::none_of(guarded.allowed_below.begin(), guarded.allowed_below.end(), below)) {
      return refuse();
    }
  }
  return {};
}

std::expected<fs::path, std::error_code> canonical_simplified(const fs::path& path) {
  std::error_code ec;
  auto resolved = platform::canonical_path(path, ec);
  if (!resolved) return std::unexpected(ec);
  return fs::path(platform::simplify_verbatim(resolved->native()));
}

// With /home as the current folder, "a/x/../b/" becomes /home/a/b. The has_relative_path test
// leaves a bare "/" alone, whose last part is empty too.
fs::path lexical_absolute(const fs::path& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(path, ec);
  if (ec) abs = path;
  abs = abs.lexically_normal();
  // "a/b/" normalises to "a/b/" with an empty last part; the folder is the same without it.
  if (abs.has_relative_path() && abs.filename().empty()) abs = abs.parent_path();
  return abs;
}

bool is_in_temp_dir(const fs::path& path) {
  const std::string simplified = platform::simplify_verbatim(path.native());
  const fs::path temp = platform::temp_dir();
  if (platform::path_starts_with(simplified, temp.native())) return true;
  // The temporary folder may itself be reached through a link, so a resolved path has to be
  // compared with its resolved form as well.
  auto canonical_temp = canonical_simplified(temp);
  if (!canonical_temp) return false;
  return platform::path_starts_with(simplified, canonical_temp->native());
}

boost::asio::awaitable<fs::path> settle_download_dir(std::optional<fs::path> stored, WarningSink warn) {
  // A stored folder inside the temporary folder is passed over without a warning.
  if (stored && !is_in_temp_dir(*stored)) {
    std::optional<fs::path> chosen = co_await settle_stored(*stored, warn);
    if (chosen) co_return *chosen;
  }

  fs::path fallback = default_download_dir();
  std::error_code made = co_await create_folders(fallback);
  if (made) {
    warn(std::string(kDefaultDownloadDirFailedWarning) + platform::os_error_text(made));
  }
  // A failed creation above does not end the attempt; resolving decides. If that fails too, the
  // unresolved path is returned, so the caller still gets a folder.
  if (auto canonical = canonical_simplified(fallback)) co_return *canonical;
  warn(kFallbackDownloadDirWarning);
  co_return fallback;
}

}  // namespace quorvel::app

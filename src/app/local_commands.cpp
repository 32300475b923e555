#include "app/local_commands.hpp"

#include <system_error>

#include "app/download_dir.hpp"
#include "app/texts.hpp"
#include "build_settings.hpp"
#include "platform/sys_error.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::app {

namespace fs = std::filesystem;

std::string json_write_update_context(const UpdateContext& context) { return encode_json(context); }

namespace {

// Read through a volatile object, so the compiler keeps the bytes and never folds the
// comparison: packaging rewrites them in the finished executable.
[[gnu::used]] volatile const char kPackageKindMarker[] = QUORVEL_PACKAGE_KIND_MARKER;
static_assert(sizeof(kPackageKindMarker) == kPackageKindMarkerSize + 1);

}  // namespace

std::string package_kind_marker() {
  std::string marker(kPackageKindMarkerSize, '\0');
  for (size_t i = 0; i < marker.size(); ++i) marker[i] = kPackageKindMarker[i];
  return marker;
}

std::string install_kind_from_marker(std::string_view marker) {
  if (marker.size() != kPackageKindMarkerSize) return "other";
  // The stem is taken from the marker's own storage: a second copy of it in the file would
  // leave packaging two places to rewrite.
  const std::string stem = package_kind_marker().substr(0, kPackageKindMarkerSize - 3);
  if (!marker.starts_with(stem)) return "other";
  const std::string_view code = marker.substr(stem.size());
  if (code == "DEB") return "deb";
  if (code == "APP") return "appimage";
  if (code == "NSS") return "nsis";
  return "other";
}

std::string website_url(const AppState& state) {
  std::string_view url = state.api_base_url;
  while (url.ends_with('/')) url.remove_suffix(1);
  return std::string(url);
}

boost::asio::awaitable<UpdateContext> update_context(AppState& state) {
  UpdateContext context{install_kind_from_marker(package_kind_marker()), false};
  {
    auto games = co_await state.running_games->lock();
    context.game_running = !games->empty();
  }
  co_return context;
}

std::string utf8_lossy(std::string_view bytes) {
  static constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    const auto c = static_cast<unsigned char>(bytes[i]);
    size_t len = c < 0x80                   ? 1
                 : (c >= 0xC2 && c <= 0xDF) ? 2
                 : (c >= 0xE0 && c <= 0xEF) ? 3
                 : (c >= 0xF0 && c <= 0xF4) ? 4
                                            : 0;
    // Bounds of the second byte rule out overlong forms, surrogates and values past U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
    size_t valid = len == 0 ? 0 : 1;
    for (size_t k = 1; k < len && i + k < bytes.size(); ++k) {
      const auto b = static_cast<unsigned char>(bytes[i + k]);
      if (k == 1 ? (b < lo || b > hi) : (b < 0x80 || b > 0xBF)) break;
      ++valid;
    }
    if (len != 0 && valid == len) {
      out.append(bytes.substr(i, len));
      i += len;
    } else {
      // The longest prefix of a sequence that could have been valid becomes one U+FFFD.
      out += kReplacement;
      i += valid == 0 ? 1 : valid;
    }
  }
  return out;
}

boost::asio::awaitable<std::string> get_download_dir(AppState& state) {
  std::string text;
  {
    auto dir = co_await state.download_dir->lock();
    text = utf8_lossy(dir->native());
  }
  co_return text;
}

namespace {

std::expected<void, std::string> refuse() { return std::unexpected(std::string(kInvalidDownloadDir)); }

// The folder rules that need no disk: the next start would drop a folder inside the temporary
// folder again, so it is refused like a protected one.
std::expected<void, std::string> check_location(const fs::path& path) {
  if (is_in_temp_dir(path)) return refuse();
  return validate_download_dir(path);
}

boost::asio::awaitable<std::expected<void, std::string>> create_folder(fs::path path) {
  constexpr std::string_view kCannotCreate = kDownloadDirFailedPrefix;
  // A named task: g++ 12 destroys a lambda temporary inside a co_await expression twice.
  auto create = [path] {
    std::error_code ec;
    fs::create_directories(path, ec);
    return ec;
  };
  std::error_code ec;
  try {
    ec = co_await runtime::run_blocking(std::move(create));
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(std::string(kCannotCreate) + e.what());
  }
  if (ec) co_return std::unexpected(std::string(kCannotCreate) + platform::os_error_text(ec));
  co_return std::expected<void, std::string>{};
}

}  // namespace

boost::asio::awaitable<std::expected<void, std::string>> set_download_dir(AppState& state,
                                                                          std::string path_text) {
  const fs::path path(path_text);
  // Checked before anything exists on disk, so a refused folder is never created.
  if (path.empty()) co_return refuse();
  if (auto ok = check_location(lexical_absolute(path)); !ok) co_return ok;

  if (auto created = co_await create_folder(path); !created) co_return created;

  auto canonical = canonical_simplified(path);
  if (!canonical) {
    co_return std::unexpected(std::string(kDownloadDirUnvalidatedPrefix) +
                              platform::os_error_text(canonical.error()));
  }
  // Links may lead somewhere the lexical form did not show.
  if (auto ok = check_location(*canonical); !ok) co_return ok;

  {
    auto dir = co_await state.download_dir->lock();
    *dir = *canonical;
  }
  std::function<void(AppConfig&)> change = [dir = *canonical](AppConfig& config) {
    config.download_dir = dir;
  };
  co_return co_await update_config(state, std::move(change));
}

}  // namespace quorvel::app

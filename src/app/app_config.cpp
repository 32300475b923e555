/*
 * Loads and saves the application's config.json and writes its installed versions as JSON. Saving
 * runs in a fixed order: create the folder, serialize, write and sync a temporary file, rename it
 * over the target, sync the folder. A failure before the rename thus leaves the old configuration
 * in place. Blocking file work goes through runtime::run_blocking, and its BackgroundTaskFailed
 * exception is turned into an error text like other failures.
 */
#include "app/app_config.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "app/download_dir.hpp"
#include "api/json/json_text.hpp"
#include "app/texts.hpp"
#include "platform/env.hpp"
#include "platform/folders.hpp"
#include "platform/read_file.hpp"
#include "platform/sys_error.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::app {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kInvalidPath = "path contains invalid UTF-8 characters";

// A file name on this platform may hold any bytes, but JSON text must be Unicode. The path is
// checked before anything is appended and refused rather than altered, since a changed path would
// name another file.
std::expected<void, std::string> append_path(std::string& out, const fs::path& path) {
  const std::string& text = path.native();
  if (!platform::is_valid_utf8(text)) return std::unexpected(std::string(kInvalidPath));
  api::json::append_json_string(out, text);
  return {};
}

// One record in the pretty form, fields at `indent` + 2 blanks.
std::expected<void, std::string> append_installed_pretty(std::string& out, const InstalledVersion& v,
                                                         const std::string& indent) {
  const std::string inner = indent + "  ";
  out += "{\n";
  out += inner + "\"server\": ";
  api::json::append_json_string(out, v.server);
  out += ",\n" + inner + "\"gameId\": ";
  api::json::append_json_integer(out, v.game_id);
  out += ",\n" + inner + "\"platform\": ";
  api::json::append_json_string(out, v.platform);
  out += ",\n" + inner + "\"versionSlug\": ";
  api::json::append_json_string(out, v.version_slug);
  out += ",\n" + inner + "\"versionName\": ";
  api::json::append_json_string(out, v.version_name);
  out += ",\n" + inner + "\"path\": ";
  // On failure the output holds half a record, so callers must give up the whole text, as both
  // writers below do.
  if (auto ok = append_path(out, v.path); !ok) return ok;
  out += "\n" + indent + "}";
  return {};
}

// Same fields in the same order as the pretty form; a new field has to be added to both.
std::expected<void, std::string> append_installed_compact(std::string& out, const InstalledVersion& v) {
  out += "{\"server\":";
  api::json::append_json_string(out, v.server);
  out += ",\"gameId\":";
  api::json::append_json_integer(out, v.game_id);
  out += ",\"platform\":";
  api::json::append_json_string(out, v.platform);
  out += ",\"versionSlug\":";
  api::json::append_json_string(out, v.version_slug);
  out += ",\"versionName\":";
  api::json::append_json_string(out, v.version_name);
  out += ",\"path\":";
  if (auto ok = append_path(out, v.path); !ok) return ok;
  out += "}";
  return {};
}

std::string sys_text(const std::error_code& ec) { return platform::os_error_text(ec); }

std::string read_failure_text(const platform::ReadFileError& fault) {
  switch (fault.kind) {
    case platform::ReadFileError::Kind::NotRegular:
      return std::string(kConfigNotRegularFile);
    case platform::ReadFileError::Kind::TooLarge:
      return config_too_large_text(kConfigFileLimit);
    // Only this kind carries an operating system error to show, so it leaves the switch for the
    // text below.
    case platform::ReadFileError::Kind::System:
      break;
  }
  return platform::os_error_text(fault.os_error);
}

// Writes the bytes to a fresh file and forces them to disk before the rename makes them
// the configuration.
std::expected<void, std::string> write_synced(const fs::path& path, const std::string& bytes) {
  // O_TRUNC lets a temporary file left by an earlier save be reused: its old bytes are dropped
  // first.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(platform::os_error_text(errno));
  size_t done = 0;
  while (done < bytes.size()) {
    // write may take fewer bytes than offered, so the loop goes on from what is done: with 10
    // bytes and a first result of 6, the next call offers the last 4.
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      // A signal came before any byte was written; the same piece is tried again.
      if (errno == EINTR) continue;
      // Keep the code before close, which may overwrite errno.
      int err = errno;
      ::close(fd);
      return std::unexpected(platform::os_error_text(err));
    }
    done += static_cast<size_t>(n);
  }
  // A successful write may only have reached the system's cache. Without this step, a power loss
  // after the rename could leave the new name on an empty or partial file.
  if (::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    return std::unexpected(platform::os_error_text(err));
  }
  // Some file systems report a write failure only on close, so its result counts too.
  if (::close(fd) != 0) return std::unexpected(platform::os_error_text(errno));
  return {};
}

// Makes the rename itself durable, since the name is stored in the folder and not in the file. The
// outcome is not reported: the new configuration is already in place by then. An empty folder
// means the current directory.
void sync_folder(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

// Falls back from the application's configuration folder to the current directory, and to a bare
// relative name when even that cannot be determined.
fs::path config_file_path() {
  if (auto dir = platform::app_config_dir()) return *dir / "config.json";
  std::error_code ec;
  auto cwd = fs::current_path(ec);
  if (!ec) return cwd / "config.json";
  return fs::path("config.json");
}

std::expected<std::string, std::string> write_app_config(const AppConfig& config) {
  std::string out;
  out.reserve(128);
  out += "{\n  \"download_dir\": ";
  if (config.download_dir) {
    if (auto ok = append_path(out, *config.download_dir); !ok) return std::unexpected(ok.error());
  } else {
    out += "null";
  }
  out += ",\n  \"installs\": ";
  if (config.installs.empty()) {
    out += "[]";
  } else {
    out += "[\n";
    for (size_t i = 0; i < config.installs.size(); ++i) {
      out += "    ";
      if (auto ok = append_installed_pretty(out, config.installs[i], "    "); !ok) {
        return std::unexpected(ok.error());
      }
      // A comma follows every record but the last, as JSON allows no trailing comma. An empty list
      // does not get here and is written as "[]" on one line.
      out += i + 1 < config.installs.size() ? ",\n" : "\n";
    }
    out += "  ]";
  }
  out += "\n}";
  return out;
}

std::expected<std::string, std::string> json_write_installed_versions(
    const std::vector<InstalledVersion>& versions) {
  std::string out = "[";
  for (size_t i = 0; i < versions.size(); ++i) {
    if (i > 0) out += ',';
    if (auto ok = append_installed_compact(out, versions[i]); !ok) {
      return std::unexpected(ok.error());
    }
  }
  out += "]";
  return out;
}

boost::asio::awaitable<std::expected<AppConfig, std::string>> load_config(fs::path path) {
  constexpr std::string_view prefix = kConfigReadFailedPrefix;
  // Only a start value: it is replaced by the result of the read, or the function returns from the
  // catch block.
  std::expected<std::string, platform::ReadFileError> read = std::unexpected(platform::ReadFileError{});
  try {
    // Named, not a temporary: g++ 12 destroys a lambda temporary in a co_await twice.
    auto read_all = [path] { return platform::read_file(path, kConfigFileLimit); };
    read = co_await runtime::run_blocking(std::move(read_all));
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(std::string(prefix) + e.what());
  }
  // Must come before the general failure check, or a first start without a file would be reported
  // as an error.
  if (!read && read.error().missing()) co_return AppConfig{};
  if (!read) co_return std::unexpected(std::string(prefix) + read_failure_text(read.error()));
  auto parsed = parse_app_config(*read);
  if (!parsed) co_return std::unexpected(std::string(prefix) + parsed.error().text());
  co_return std::move(*parsed);
}

boost::asio::awaitable<std::expected<void, std::string>> save_config(fs::path path, AppConfig config) {
  using Result = std::expected<void, std::string>;
  const std::string save_failed(kConfigSaveFailedPrefix);
  try {
    // A bare file name has no parent, and there is then no folder to create.
    if (path.has_parent_path()) {
      std::error_code ec = co_await create_folders(path.parent_path());
      if (ec) co_return std::unexpected(std::string(kConfigFolderFailedPrefix) + sys_text(ec));
    }
    // Serialized before the temporary file is opened, so a path that is not valid UTF-8 leaves the
    // files untouched.
    auto bytes = write_app_config(config);
    if (!bytes) co_return std::unexpected(std::string(kConfigSerializeFailedPrefix) + bytes.error());

    fs::path temp = path;
    // Only the extension changes, config.json to config.json.tmp. The file thus stays in the
    // target's folder and on the same file system, which the rename needs.
    temp.replace_extension("json.tmp");
    // The closure owns its path and the bytes, which are moved in and must not be used here
    // afterwards.
    auto write = [temp, bytes = std::move(*bytes)]() -> Result { return write_synced(temp, bytes); };
    Result written = co_await runtime::run_blocking(std::move(write));
    if (!written) co_return std::unexpected(save_failed + written.error());

    auto rename = [temp, path]() -> Result {
      std::error_code ec;
      // Replaces an existing target in one step, so a reader finds either the old file or the new
      // one. It starts only after the write was reported complete.
      fs::rename(temp, path, ec);
      if (ec) return std::unexpected(sys_text(ec));
      sync_folder(path.parent_path());
      return {};
    };
    Result renamed = co_await runtime::run_blocking(std::move(rename));
    if (!renamed) co_return std::unexpected(save_failed + renamed.error());
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(save_failed + e.what());
  }
  co_return Result{};
}

}  // namespace quorvel::app

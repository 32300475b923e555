#include "platform/folders.hpp"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/env.hpp"

namespace quorvel::platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolder = "quorvelclient";

// XDG base folders must be absolute to count; otherwise the home-relative default applies.
std::optional<fs::path> xdg_base(const char* variable, const char* home_relative) {
  if (auto value = env_utf8(variable); value && !value->empty() && value->front() == '/') {
    return fs::path(*value);
  }
  if (auto home = env_utf8("HOME"); home && !home->empty()) {
    return fs::path(*home) / home_relative;
  }
  return std::nullopt;
}

bool both_bases_known() {
  return xdg_base("XDG_CONFIG_HOME", ".config") && xdg_base("XDG_DATA_HOME", ".local/share");
}

}  // namespace

std::optional<fs::path> app_config_dir() {
  if (!both_bases_known()) return std::nullopt;
  return *xdg_base("XDG_CONFIG_HOME", ".config") / kAppFolder;
}

std::optional<fs::path> app_data_dir() {
  if (!both_bases_known()) return std::nullopt;
  return *xdg_base("XDG_DATA_HOME", ".local/share") / kAppFolder;
}

fs::path temp_dir() {
  if (auto value = env_utf8("TMPDIR"); value && !value->empty()) return fs::path(*value);
  return fs::path("/tmp");
}

std::vector<ProtectedFolder> protected_folders() {
  // The root itself is refused by the no-parent rule; listing it here would refuse everything.
  std::vector<ProtectedFolder> folders;
  for (const char* system : {"/bin", "/boot", "/dev", "/etc", "/lib", "/lib32", "/lib64", "/libx32", "/proc",
                             "/sbin", "/sys", "/usr"}) {
    folders.push_back({system, {}});
  }
  // udisks2 mounts drives under /run/media/<user>; image-based systems keep /home, /mnt and
  // /media under /var.
  folders.push_back({"/run", {"/run/media"}});
  folders.push_back({"/var", {"/var/home", "/var/mnt", "/var/media"}});
  if (auto root = env_utf8("SystemRoot"); root && !root->empty()) {
    folders.push_back({*root, {}});
  } else if (auto windir = env_utf8("WINDIR"); windir && !windir->empty()) {
    folders.push_back({*windir, {}});
  }
  for (const char* name : {"ProgramFiles", "ProgramFiles(x86)", "ProgramData"}) {
    // An empty value would make every path "begin with" it.
    if (auto value = env_utf8(name); value && !value->empty()) folders.push_back({*value, {}});
  }
  return folders;
}

std::optional<fs::path> canonical_path(const fs::path& path, std::error_code& ec) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) {
    ec = std::error_code(errno, std::system_category());
    return std::nullopt;
  }
  ec.clear();
  return fs::path(buffer);
}

}  // namespace quorvel::platform

/*
 * Restarts the launcher: it works out which program to start, spawns it with this process's
 * arguments and then quits. The single-instance name is given up before the spawn and taken back
 * if that fails, so the order of these calls matters. Programs are started by path with an
 * argument list and a filtered copy of the environment table.
 */
#include "shell/process_plugin.hpp"

#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "shell/single_instance.hpp"
#include "shell/texts.hpp"

extern char** environ;

namespace quorvel::shell {

namespace {

// If the link cannot be read, the result is an empty path, and the later start fails with an
// error.
std::filesystem::path own_executable() {
  std::error_code ec;
  std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
  // A file replaced by the package reads as "<path> (deleted)"; the new one lies at <path>.
  constexpr std::string_view kDeleted = " (deleted)";
  // Cuts the ten characters of the suffix: "/opt/x (deleted)" becomes "/opt/x".
  if (self.ends_with(kDeleted)) self.resize(self.size() - kDeleted.size());
  return self;
}

}  // namespace

std::filesystem::path restart_program(std::string_view install_kind) {
  if (install_kind == "appimage") {
    // An unset or empty variable falls through to the running executable at the end.
    if (auto image = platform::env_utf8("APPIMAGE"); image && !image->empty()) return *image;
  }
  if (install_kind == "deb") return std::filesystem::path(kDebExecutable);
  return own_executable();
}

std::expected<void, std::string> start_process(const std::filesystem::path& program,
                                               const std::vector<std::string>& args) {
  std::vector<std::string> owned = args;
  // A program expects its own name as args[0], so an empty list gets the path.
  if (owned.empty()) owned.push_back(program.string());
  // Both tables only borrow their strings, from `owned` and from environ, and end with a null
  // pointer as posix_spawn requires. `owned` must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& a : owned) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!std::string_view(*e).starts_with("WEBKIT_INSPECTOR_SERVER=")) env.push_back(*e);
  }
  env.push_back(nullptr);

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A session of its own: the new launcher must outlive this one and its terminal group.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), env.data());
  posix_spawnattr_destroy(&attr);
  // posix_spawn returns the error number itself, so strerror gets rc and not errno.
  if (rc != 0)
    return std::unexpected(std::string(kRestartFailedPrefix) + program.string() + ": " + std::strerror(rc));
  return {};
}

PluginAnswer process_command(const PluginCall& call, PluginHost& host, std::string_view install_kind) {
  if (call.command != "restart") return std::unexpected("Command " + call.command + " not found");
  // Read before the name is released, so nothing but the start itself lies between release and
  // reclaim.
  const std::vector<std::string> args = own_arguments();
  host.release_single_instance();
  if (auto started = start_process(restart_program(install_kind), args); !started) {
    // Without its name this launcher would let a later start open a second window.
    if (auto back = host.reclaim_single_instance(); !back) {
      platform::warn_line(std::string(kSingleInstanceNotReclaimedWarning) + back.error());
    }
    return std::unexpected(started.error());
  }
  host.quit();
  return "null";
}

}  // namespace quorvel::shell

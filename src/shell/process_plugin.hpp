#pragma once
// The shell's process plugin: "plugin:process|restart" only (the page may not end the
// launcher by this road).
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "shell/plugins.hpp"

namespace quorvel::shell {

// Where the Debian package puts the launcher (packaging/CMakeLists.txt).
inline constexpr std::string_view kDebExecutable = "/usr/bin/quorvel-launcher";

// The program a restart starts, by how this build was installed: for "appimage" the image at
// $APPIMAGE (the running executable without it), for "deb" the packaged executable, for any
// other kind the running executable's path as installed. $APPIMAGE means nothing to the
// other kinds: a launcher started from some other AppImage's program inherits it.
std::filesystem::path restart_program(std::string_view install_kind);

// Starts `program` with `args` (args[0] included) as a process of its own, without a shell,
// in this process's environment minus a WebDriver session's automation server, which
// belongs to this process alone.
std::expected<void, std::string> start_process(const std::filesystem::path& program,
                                               const std::vector<std::string>& args);

// "restart": frees the single-instance name first, so the new process becomes the running
// launcher and not a second start, starts it and quits this one. When the start fails, the
// name is taken back and the launcher runs on; the answer is "Neustart fehlgeschlagen: "
// with the cause.
PluginAnswer process_command(const PluginCall& call, PluginHost& host, std::string_view install_kind);

}  // namespace quorvel::shell

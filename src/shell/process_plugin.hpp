#pragma once
// The shell's process plugin: "plugin:process|restart" only (the page may not end the
// launcher by this road).
#include <expected>
#include <filesystem>
#include <string>
#include <vector>

#include "shell/plugins.hpp"

namespace quorvel::shell {

// The program a restart starts: the image at $APPIMAGE when set, else the running
// executable's path as installed (a package may have replaced the file meanwhile).
std::filesystem::path restart_program();

// Starts `program` with `args` (args[0] included) as a process of its own, without a shell,
// in this process's environment minus a WebDriver session's automation server, which
// belongs to this process alone.
std::expected<void, std::string> start_process(const std::filesystem::path& program,
                                               const std::vector<std::string>& args);

// "restart": frees the single-instance name first, so the new process becomes the running
// launcher and not a second start, starts it and quits this one.
PluginAnswer process_command(const PluginCall& call, PluginHost& host);

}  // namespace quorvel::shell

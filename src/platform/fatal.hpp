#pragma once
#include <string_view>

namespace quorvel::platform {

// Exit code of every fatal stop of the launcher.
inline constexpr int kFatalExitCode = 101;

// Writes the message and a line end to standard error and ends the process with 101.
[[noreturn]] void fatal(std::string_view message);

// A "Warnung: ..." style line on standard error; dropped silently when there is none.
void warn_line(std::string_view line);

}  // namespace quorvel::platform

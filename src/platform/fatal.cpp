/*
 * Writes whole lines to standard error under one mutex, so lines from different threads do not
 * mix.
 */
#include "platform/fatal.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace quorvel::platform {

namespace {
std::mutex stderr_mutex;

void write_line(std::string_view line) {
  std::lock_guard lock(stderr_mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}
}  // namespace

void fatal(std::string_view message) {
  write_line(message);
  // _Exit runs no destructors or atexit handlers, so write_line has to flush first.
  std::_Exit(kFatalExitCode);
}

void warn_line(std::string_view line) { write_line(line); }

}  // namespace quorvel::platform

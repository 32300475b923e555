/*
 * Delivers a call's answer at most once, rejecting when a pending resolver is overwritten or
 * destroyed, and words the unknown-command error.
 */
#include "ipc/invocation.hpp"

namespace quorvel::ipc {

Resolver& Resolver::operator=(Resolver&& other) noexcept {
  if (this != &other) {
    if (sink_) answer(std::unexpected(std::string(kNoAnswer)));
    sink_ = std::exchange(other.sink_, nullptr);
  }
  return *this;
}

Resolver::~Resolver() {
  if (sink_) answer(std::unexpected(std::string(kNoAnswer)));
}

void Resolver::answer(Answer answer) {
  if (!sink_) return;
  // Empties sink_ before calling it, so a sink that re-enters answer() sends nothing more.
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

std::string shown_command_name(std::string_view name) {
  constexpr size_t kShown = 80;
  if (name.size() <= kShown) return std::string(name);
  // A three-byte character at offsets 79 to 81 moves the cut to 79.
  size_t end = kShown;
  // Back to the start of a character: continuation bytes are 10xxxxxx.
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) --end;
  return std::string(name.substr(0, end)) + "…";
}

std::string command_not_found(std::string_view name) {
  return "Command " + shown_command_name(name) + " not found";
}

}  // namespace quorvel::ipc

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
  Sink sink = std::exchange(sink_, nullptr);
  sink(std::move(answer));
}

std::string command_not_found(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

}  // namespace quorvel::ipc

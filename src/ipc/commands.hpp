#pragma once
// The system's 44 commands: each name with its arguments in decoding order, whether it
// runs in place, and whether it receives the application handle.
#include <span>
#include <string_view>

#include "ipc/arguments.hpp"

namespace quorvel::ipc {

struct CommandSignature {
  std::string_view name;
  std::span<const ArgSpec> args;
  bool in_place = false;  // answered on the delivering thread
  bool with_app = false;  // receives the application handle before the state
};

std::span<const CommandSignature> command_signatures();

// Only whole, exact, case-sensitive names match; names shorter than 8 or longer than 30
// bytes are never commands.
const CommandSignature* find_command(std::string_view name);

}  // namespace quorvel::ipc

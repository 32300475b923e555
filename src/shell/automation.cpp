/*
 * Reads the environment afresh on each call; an empty variable counts as unset.
 */
#include "shell/automation.hpp"

#include <cstdlib>

namespace quorvel::shell {

bool started_for_automation() {
  const char* server = std::getenv("WEBKIT_INSPECTOR_SERVER");
  return server != nullptr && *server != '\0';
}

}  // namespace quorvel::shell

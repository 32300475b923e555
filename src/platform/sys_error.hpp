#pragma once
#include <string>
#include <system_error>

namespace quorvel::platform {

// The system's message followed by " (os error N)", the form every player-visible
// file failure uses.
std::string os_error_text(int error_number);
std::string os_error_text(const std::error_code& ec);

}  // namespace quorvel::platform

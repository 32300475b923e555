#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The variable's value when it is set and valid UTF-8; otherwise none.
std::optional<std::string> env_utf8(const char* name);

bool is_valid_utf8(std::string_view text);

}  // namespace quorvel::platform

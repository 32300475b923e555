#pragma once
#include <cstdint>
#include <string_view>

namespace quorvel::api {

// White space as Unicode defines it (White_Space property).
bool is_unicode_space(uint32_t code_point);

// Trims Unicode white space (UTF-8) at both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace quorvel::api

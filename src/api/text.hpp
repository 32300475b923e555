#pragma once
#include <string_view>

namespace quorvel::api {

// Trims Unicode white space (UTF-8) at both ends.
std::string_view trim_unicode_whitespace(std::string_view text);

}  // namespace quorvel::api

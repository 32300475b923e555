#pragma once
// The JSON text forms the launcher writes itself (config.json, request bodies, command results).
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::api::json {

// A JSON string: quote and backslash escaped, \b \t \n \f \r, other control bytes as
// \u00xx, everything else (non-ASCII and "/" included) as it stands.
void append_json_string(std::string& out, std::string_view text);

inline void append_json_integer(std::string& out, int64_t value) { out += std::to_string(value); }

}  // namespace quorvel::api::json

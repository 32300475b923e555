#pragma once
// HTTP status rule and status texts.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::api::rest {

// 400 to 599 inclusive is a failure; every other code is a success.
constexpr bool is_failure_status(uint16_t status) { return status >= 400 && status <= 599; }

// The registered reason phrase of a failure code, or none.
std::optional<std::string_view> reason_phrase(uint16_t status);

// "404 Not Found", or "599 <unknown status code>".
std::string status_text(uint16_t status);

}  // namespace quorvel::api::rest

/*
 * Builds the texts of failed REST requests: the message and debug form of a refused status, and
 * the text that joins a failure with its causes.
 */
#include "api/rest/error_object.hpp"

namespace quorvel::api::rest {

ApiStatusError make_api_status_error(uint16_t status, std::string_view body) {
  std::string message = "API request failed with status " + status_text(status);
  if (!body.empty()) {
    message += ": ";
    message += body;
  }
  return ApiStatusError{status, std::move(message)};
}

std::string debug_api_status_error(const ApiStatusError& error) {
  return "ApiStatusError { status: " + std::to_string(error.status) +
         ", message: " + debug_quoted(error.message) + " }";
}

std::string ErrorObject::full_text() const {
  // Text "a" with causes "b" and "c" gives "a: b: c".
  std::string out = text_;
  for (const auto& cause : causes_) {
    out += ": ";
    out += cause;
  }
  return out;
}

}  // namespace quorvel::api::rest

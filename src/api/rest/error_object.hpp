#pragma once
// The failure value that command handlers carry: its own text, its chain of causes and,
// when it came from a refused request, the ApiStatusError.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "api/rest/client_error.hpp"

namespace quorvel::api::rest {

// A failed HTTP answer (400 to 599). Its own text is message; it has no cause.
struct ApiStatusError {
  uint16_t status = 0;
  std::string message;
};

// "API request failed with status 404 Not Found", then ": " and the body when it is not empty.
ApiStatusError make_api_status_error(uint16_t status, std::string_view body);

// ApiStatusError { status: 404, message: "..." }
std::string debug_api_status_error(const ApiStatusError& error);

class ErrorObject {
 public:
  // A failure raised with a text of its own (a conversion's missing-field text, say).
  explicit ErrorObject(std::string text, std::vector<std::string> causes = {})
      : text_(std::move(text)), causes_(std::move(causes)) {}
  explicit ErrorObject(ApiStatusError error) : text_(error.message), status_(std::move(error)) {}

  const std::string& text() const { return text_; }
  const std::vector<std::string>& causes() const { return causes_; }
  // Own text, then ": " and each cause's text in order.
  std::string full_text() const;
  // The ApiStatusError this failure holds, or null.
  const ApiStatusError* api_status_error() const { return status_ ? &*status_ : nullptr; }

 private:
  std::string text_;
  std::vector<std::string> causes_;
  std::optional<ApiStatusError> status_;
};

// A refusal becomes an ApiStatusError (the entity is dropped unread); every other kind is
// carried with its display text and its cause.
template <class E>
ErrorObject to_api_error(ClientError<E> error) {
  if (const auto* r = error.response()) {
    return ErrorObject(make_api_status_error(r->status, r->content));
  }
  std::vector<std::string> causes;
  if (auto cause = client_error_cause(error)) causes.push_back(std::move(*cause));
  return ErrorObject(display_client_error(error), std::move(causes));
}

}  // namespace quorvel::api::rest

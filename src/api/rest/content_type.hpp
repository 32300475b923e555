#pragma once
// Classes of an answer's content type and the rule that decides whether a body is read.
#include <string>
#include <string_view>
#include <variant>

#include "api/http_client.hpp"

namespace quorvel::api::rest {

struct ContentType {
  struct Json {};
  struct Text {};
  struct Unsupported {
    std::string content_type;
  };
  std::variant<Json, Text, Unsupported> value;

  bool is_json() const { return std::holds_alternative<Json>(value); }
  bool is_text() const { return std::holds_alternative<Text>(value); }
};

// Byte-exact: "application..." containing "json" is Json, "text/plain..." is Text.
ContentType classify_content_type(std::string_view content_type);

// The first content-type header when it is only tab and visible ASCII, else
// "application/octet-stream".
std::string answer_content_type(const HttpHead& head);

// The charset parameter of a content type ("" when there is none).
std::string charset_parameter(std::string_view content_type);

}  // namespace quorvel::api::rest

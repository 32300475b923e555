#include "api/rest/error_types.hpp"

#include <nlohmann/json.hpp>

#include "api/rest/client_error.hpp"

namespace quorvel::api::rest {

namespace {

// Deepest array/object nesting of a text that is read as JSON (strings skipped).
std::size_t max_nesting(std::string_view text) {
  std::size_t depth = 0;
  std::size_t deepest = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return deepest;
}

}  // namespace

std::shared_ptr<const nlohmann::json> read_error_body_value(std::string_view text) {
  // The JSON library would skip a byte-order mark; the rule of the answer readers does not.
  if (text.starts_with("\xEF\xBB\xBF")) return nullptr;
  if (max_nesting(text) > 127) return nullptr;
  auto value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
  if (value.is_discarded()) return nullptr;
  return std::make_shared<const nlohmann::json>(std::move(value));
}

bool json_is_empty_array(const nlohmann::json& value) { return value.is_array() && value.empty(); }

std::string debug_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string debug_quoted(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace quorvel::api::rest

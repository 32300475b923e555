/*
 * Builds the failure texts for the record and enum readers, outside their templates so that one
 * copy serves every record and enum type.
 */
#include "api/json/record.hpp"

namespace quorvel::api::json::detail {

std::string duplicate_field_text(std::string_view key) {
  return "duplicate field `" + std::string(key) + "`";
}

std::string missing_field_text(std::string_view key) { return "missing field `" + std::string(key) + "`"; }

// `index` is the position of the first absent element: a two-field record that got one gives
// "invalid length 1, ... with 2 elements".
std::string invalid_length_text(size_t index, std::string_view record, size_t count) {
  return "invalid length " + std::to_string(index) + ", expected struct " + std::string(record) + " with " +
         std::to_string(count) + (count == 1 ? " element" : " elements");
}

std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names) {
  std::string out = "unknown variant `" + std::string(name) + "`, expected ";
  if (names.size() == 2) {
    return out + "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  }
  // A single name gets no lead-in; three give "one of `a`, `b`, `c`".
  if (names.size() > 2) out += "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

}  // namespace quorvel::api::json::detail

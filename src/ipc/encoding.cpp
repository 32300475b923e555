/*
 * Produces JSON text for simple results: null and integers need no escaping, while strings and
 * lists go through app::encode_json.
 */
#include "ipc/encoding.hpp"

#include "app/view_json.hpp"

namespace quorvel::ipc {

std::string encode_null() { return "null"; }

std::string encode_text(std::string_view text) { return app::encode_json(std::string(text)); }

std::string encode_integer(int64_t value) { return std::to_string(value); }

std::string encode_texts(const std::vector<std::string>& texts) { return app::encode_json(texts); }

}  // namespace quorvel::ipc

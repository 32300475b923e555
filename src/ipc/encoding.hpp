#pragma once
// Command results as the page receives them: compact JSON written straight into a buffer
// that starts with room for 128 bytes. Writing into a string cannot fail short of memory, so
// these encoders return the text itself. Records are written by app/view_json.hpp.
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/invocation.hpp"

namespace quorvel::ipc {

std::string encode_null();
std::string encode_text(std::string_view text);
std::string encode_integer(int64_t value);
std::string encode_texts(const std::vector<std::string>& texts);

// A handler's outcome as the page's answer: its error text unchanged, or its value encoded.
template <class T, class Encode>
Answer reply(std::expected<T, std::string> result, Encode encode) {
  if (!result) return std::unexpected(std::move(result.error()));
  return Answer(encode(std::move(*result)));
}
inline Answer reply(std::expected<void, std::string> result) {
  if (!result) return std::unexpected(std::move(result.error()));
  return encode_null();
}

}  // namespace quorvel::ipc

/*
 * Trims Unicode white space from UTF-8 text without copying: the result is a view into the
 * caller's bytes and lives no longer than they do. Both ends are decoded one code point at a time
 * and tested with is_unicode_space.
 */
#include "api/text.hpp"

#include <cstdint>

namespace quorvel::api {

bool is_unicode_space(uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
         cp == 0x3000;
}

namespace {

// Decodes the code point starting at i (input is valid UTF-8); returns its byte length.
size_t decode_at(std::string_view s, size_t i, uint32_t& cp) {
  // The lead byte gives length and top bits, each further byte adds six bits. E3 80 80 starts with
  // 3, becomes 0xC0, then 0x3000, the ideographic space.
  const auto c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
  cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
  for (size_t k = 1; k < len && i + k < s.size(); ++k) {
    cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  }
  return len;
}

}  // namespace

std::string_view trim_unicode_whitespace(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    uint32_t cp = 0;
    size_t len = decode_at(text, start, cp);
    if (!is_unicode_space(cp)) break;
    start += len;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back over continuation bytes (10xxxxxx) to the lead byte, but not before start.
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    uint32_t cp = 0;
    decode_at(text, begin, cp);
    if (!is_unicode_space(cp)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace quorvel::api

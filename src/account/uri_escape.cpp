/*
 * Percent-encodes text one byte at a time, leaving escapes already present alone, so that escaping
 * a result again changes nothing.
 */
#include "account/uri_escape.hpp"

namespace quorvel::account {

namespace {

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool is_escape_at(std::string_view text, std::size_t i) {
  return text[i] == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
}

void append_uri_escaped(std::string& out, std::string_view text, std::size_t i) {
  static constexpr std::string_view kAllowed =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~!$&'()*+,;=:@/?";
  static constexpr char kHex[] = "0123456789ABCDEF";
  const char c = text[i];
  // The "%" ending "5%" becomes "%25", while the one in "%2F" stays and its two digits then pass
  // as allowed characters.
  if ((c != '%' && kAllowed.find(c) != std::string_view::npos) || is_escape_at(text, i)) {
    out += c;
    return;
  }
  // Unsigned first: where char is signed, 0xE9 would be negative and index before kHex.
  const auto byte = static_cast<unsigned char>(c);
  out += '%';
  out += kHex[byte >> 4];
  out += kHex[byte & 0x0f];
}

std::string uri_escaped(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) append_uri_escaped(out, text, i);
  return out;
}

}  // namespace quorvel::account

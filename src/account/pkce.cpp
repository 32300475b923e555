/*
 * Makes the text values a browser login sends out. Random tokens and the challenge both go through
 * base64url, so they fit into a URL unescaped. Nothing is remembered between calls: the caller has
 * to keep the verifier, because the challenge cannot be turned back into it.
 */
#include "account/pkce.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "account/texts.hpp"
#include "platform/fatal.hpp"

namespace quorvel::account {

std::string base64url(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The padded size is an upper bound: 32 bytes reserve 44 characters and fill 43.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One left-over byte becomes two characters and two become three, with the missing low bits
  // taken as zero: the single byte 0xFF gives "_w".
  std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    uint32_t v = uint32_t{bytes[i]} << 16;
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
  } else if (rest == 2) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8);
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
  }
  return out;
}

std::string random_url_token(std::size_t n) {
  std::vector<uint8_t> bytes(n);
  // The system generator failing leaves no safe way to sign in at all.
  if (n > 0 && RAND_bytes(bytes.data(), static_cast<int>(n)) != 1) {
    platform::fatal(kNoSystemRandom);
  }
  return base64url(bytes);
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url(digest);
}

std::string redirect_uri_for(uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

}  // namespace quorvel::account

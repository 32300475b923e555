#include "account/pkce.hpp"

#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <boost/url/parse.hpp>
#include <boost/url/url.hpp>
#include <cstdlib>
#include <vector>

#include "api/rest/url.hpp"
#include "platform/fatal.hpp"

namespace quorvel::account {

std::string base64url(std::span<const uint8_t> bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (uint32_t{bytes[i]} << 16) | (uint32_t{bytes[i + 1]} << 8) | bytes[i + 2];
    out += kAlphabet[(v >> 18) & 63];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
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
    platform::fatal("Zufallszahlen des Systems nicht verfügbar");
  }
  return base64url(bytes);
}

std::string pkce_challenge(std::string_view verifier) {
  std::array<uint8_t, SHA256_DIGEST_LENGTH> digest{};
  SHA256(reinterpret_cast<const unsigned char*>(verifier.data()), verifier.size(), digest.data());
  return base64url(digest);
}

std::expected<std::string, std::string> authorize_url(std::string_view base_url,
                                                      std::string_view redirect_uri,
                                                      std::string_view challenge,
                                                      std::string_view state) {
  std::string text = std::string(base_url) + "/oauth2/authorize";
  auto parsed = boost::urls::parse_uri(text);
  if (!parsed) return std::unexpected("Ungültige Server-Adresse: " + parsed.error().message());
  boost::urls::url url(*parsed);

  api::rest::QueryPairs pairs;
  pairs.add("response_type", "code")
      .add("client_id", kClientId)
      .add("redirect_uri", redirect_uri)
      .add("code_challenge", challenge)
      .add("code_challenge_method", "S256")
      .add("state", state);
  std::string query = pairs.encoded();
  if (url.has_query() && !url.encoded_query().empty()) {
    query = std::string(url.encoded_query()) + "&" + query;
  }
  // Already encoded: every byte of it is valid in a query.
  url.set_encoded_query(query);
  return std::string(url.buffer());
}

std::string redirect_uri_for(uint16_t port) {
  return "http://127.0.0.1:" + std::to_string(port) + "/callback";
}

}  // namespace quorvel::account

#pragma once
// The one-time values of a browser login: PKCE verifier and challenge (S256), OAuth state,
// and the loopback redirect address.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace quorvel::account {

inline constexpr std::string_view kClientId = "quorvel-launcher";

// RFC 4648 section 5 alphabet, no "=" padding.
std::string base64url(std::span<const uint8_t> bytes);

// n bytes from the system's random generator as base64url text.
std::string random_url_token(std::size_t n);

// base64url of the SHA-256 digest of the verifier's bytes.
std::string pkce_challenge(std::string_view verifier);

// "http://127.0.0.1:<port>/callback"
std::string redirect_uri_for(uint16_t port);

}  // namespace quorvel::account

#pragma once
// The one-time values of a browser login: PKCE verifier and challenge (S256), OAuth state,
// and the server's authorisation address.
#include <cstddef>
#include <cstdint>
#include <expected>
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

// base_url + "/oauth2/authorize" with the six login query pairs in their fixed order, or
// "Ungültige Server-Adresse: " and the parser's reason.
std::expected<std::string, std::string> authorize_url(std::string_view base_url,
                                                      std::string_view redirect_uri,
                                                      std::string_view challenge,
                                                      std::string_view state);

// "http://127.0.0.1:<port>/callback"
std::string redirect_uri_for(uint16_t port);

}  // namespace quorvel::account

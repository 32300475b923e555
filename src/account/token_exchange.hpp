#pragma once
// The token endpoint's answers and the exchange of an authorisation code for a token.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "api/configuration.hpp"

namespace quorvel::account {

struct TokenResponse {
  std::string access_token;
};

struct TokenError {
  std::string error;
  std::optional<std::string> error_description;
};

// Whole bodies, read strictly (nesting budget, nothing but white space after the value,
// repeated or missing keys refused). The reader's texts never reach the player.
std::expected<TokenResponse, std::string> parse_token_response(std::string_view body);
std::expected<TokenError, std::string> parse_token_error(std::string_view body);

// "Anmeldung fehlgeschlagen: " and the message.
std::string login_failed_error(std::string_view message);

// POST {base}/oauth2/token with the code and the verifier; gives the access token or the
// player's text. Follows no redirect: that would hand the code and verifier to another place.
boost::asio::awaitable<std::expected<std::string, std::string>> exchange_code(
    const api::Configuration& config, std::string_view code, std::string_view redirect_uri,
    std::string_view verifier);

}  // namespace quorvel::account

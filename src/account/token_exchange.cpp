/*
 * Trades the authorization code of a browser login for an access token with a single form POST.
 * The status decides how the body is read: 2xx as a TokenResponse, anything else as a TokenError,
 * both through the field lists that the RecordTraits specialisations give the JSON reader.
 * Whatever goes wrong in exchange_code comes back as finished text for the player.
 */
#include "account/token_exchange.hpp"

#include <tuple>

#include "account/pkce.hpp"
#include "account/texts.hpp"
#include "api/http_client.hpp"
#include "api/json/record.hpp"
#include "api/rest/status.hpp"
#include "api/rest/url.hpp"

namespace quorvel::api::json {

// Has to stand in the template's own namespace and before read_whole is first instantiated for
// this type.
template <>
struct RecordTraits<account::TokenResponse> {
  static constexpr std::string_view name = "TokenResponse";
  static constexpr auto fields = std::tuple{
      field("access_token", &account::TokenResponse::access_token),
  };
};

template <>
struct RecordTraits<account::TokenError> {
  static constexpr std::string_view name = "TokenError";
  static constexpr auto fields = std::tuple{
      field("error", &account::TokenError::error),
      field("error_description", &account::TokenError::error_description),
  };
};

}  // namespace quorvel::api::json

namespace quorvel::account {

namespace {

// Flattens the reader's structured error to plain text, so the two parse functions share one
// result shape.
template <class R>
std::expected<R, std::string> read_whole(std::string_view body) {
  auto record = api::json::read_record<R>(body);
  if (!record) return std::unexpected(record.error().text());
  return std::move(*record);
}

// The redirect address has to equal the one the login was started with, and the verifier goes out
// unhashed: the server hashes it and compares the result with the earlier challenge.
std::string form_body(std::string_view code, std::string_view redirect_uri, std::string_view verifier) {
  api::rest::QueryPairs form;
  form.add("grant_type", "authorization_code")
      .add("code", code)
      .add("redirect_uri", redirect_uri)
      .add("client_id", kClientId)
      .add("code_verifier", verifier);
  return form.encoded();
}

}  // namespace

std::expected<TokenResponse, std::string> parse_token_response(std::string_view body) {
  return read_whole<TokenResponse>(body);
}

std::expected<TokenError, std::string> parse_token_error(std::string_view body) {
  return read_whole<TokenError>(body);
}

std::string login_failed_error(std::string_view message) {
  return std::string(kLoginFailedPrefix) + std::string(message);
}

boost::asio::awaitable<std::expected<std::string, std::string>> exchange_code(
    const api::Configuration& config, std::string_view code, std::string_view redirect_uri,
    std::string_view verifier) {
  // A missing client gives the same text as a failed request below, so callers cannot tell the two
  // apart.
  if (!config.client) co_return std::unexpected(std::string(kServerUnreachable));

  api::HttpRequest request;
  request.method = "POST";
  request.url = config.base_path + "/oauth2/token";
  request.headers = {{"content-type", "application/x-www-form-urlencoded"}};
  request.body = form_body(code, redirect_uri, verifier);

  // The code and the verifier go to this address only.
  request.max_redirects = 0;
  auto answer = co_await config.client->perform(std::move(request));
  if (!answer) co_return std::unexpected(std::string(kServerUnreachable));

  const uint16_t status = answer->head.status;
  if (status >= 200 && status <= 299) {
    auto token = parse_token_response(answer->body);
    if (!token) co_return std::unexpected(std::string(kTokenUnreadable));
    co_return std::move(token->access_token);
  }
  std::string message;
  if (auto error = parse_token_error(answer->body)) {
    // The description wins when there is one. A body of {"error":"invalid_grant"} has none and
    // ends as "Anmeldung fehlgeschlagen: invalid_grant".
    message = error->error_description ? *error->error_description : error->error;
  } else {
    // Reached when the body is not a readable error record, such as a proxy's HTML page; the
    // status is then all there is to report.
    message = "Status " + api::rest::status_text(status);
  }
  // Only answers outside 2xx get this prefix; the unreachable and unreadable texts above are
  // returned bare.
  co_return std::unexpected(login_failed_error(message));
}

}  // namespace quorvel::account

/*
 * Assembles the API client at start-up: it settles the token file's path, asks the loader for a
 * token, fills the configuration and creates the HTTP client. The configuration goes behind a lock
 * shared by all copies of the ApiClient, and both hold the same HTTP client. A missing config
 * directory or token is tolerated, a failing HTTP client is not.
 */
#include "api/configuration.hpp"

#include "api/rest/texts.hpp"
#include "api/text.hpp"
#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "platform/folders.hpp"
#include "platform/read_file.hpp"

namespace quorvel::api {

Configuration default_configuration() {
  Configuration config;
  config.base_path = "http://localhost:8080";
  config.user_agent = "quorvel-api-client";
  return config;
}

std::optional<std::string> read_stored_token(const std::filesystem::path& token_file) {
  // Any fault (missing, unreadable, not a regular file, too large, not UTF-8) means no token.
  auto text = platform::read_file(token_file, kTokenFileLimit);
  if (!text || !platform::is_valid_utf8(*text)) return std::nullopt;
  std::string trimmed(trim_unicode_whitespace(*text));
  // A file holding just a newline counts as no token.
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

ApiClient create_api_client(std::string api_base_url, const TokenLoader& load_token, HttpSettings http) {
  std::filesystem::path token_file;
  if (auto dir = platform::app_config_dir()) {
    token_file = *dir / "auth_token";
  } else {
    platform::warn_line(
        "Failed to determine platform specific config directory, falling back to current "
        "directory");
    // A relative path, so it follows the working directory.
    token_file = "auth_token";
  }
  auto token = load_token(token_file);

  Configuration config = default_configuration();
  config.base_path = std::move(api_base_url);
  config.user_agent = std::string(kUserAgent);
  auto client = HttpClient::create(http);
  // The process ends here on failure, so the dereference below needs a client and has one.
  if (!client) platform::fatal(std::string(rest::kHttpClientFailedPrefix) + client.error());
  config.client = *client;
  if (token) config.bearer_access_token = *token;

  return ApiClient{std::move(token_file), std::make_shared<runtime::Locked<Configuration>>(std::move(config)),
                   std::move(*client)};
}

}  // namespace quorvel::api

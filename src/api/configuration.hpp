#pragma once
// The REST client's per-call configuration and the one API client of the process.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/http_client.hpp"
#include "runtime/async_mutex.hpp"

namespace quorvel::api {

inline constexpr std::string_view kUserAgent = "QuorvelClient/0.12.0";

struct BasicAuth {
  std::string user;
  std::optional<std::string> password;
};

struct ApiKey {
  std::optional<std::string> prefix;
  std::string key;
};

struct Configuration {
  std::string base_path;
  std::optional<std::string> user_agent;
  std::shared_ptr<HttpClient> client;
  std::optional<BasicAuth> basic_auth;
  std::optional<std::string> oauth_access_token;
  std::optional<std::string> bearer_access_token;
  std::optional<ApiKey> api_key;
};

Configuration default_configuration();

struct ApiClient {
  std::filesystem::path token_file;
  std::shared_ptr<runtime::Locked<Configuration>> config;
  // The client every copy of the configuration uses, so that quitting can end its transfers.
  std::shared_ptr<HttpClient> http;
};

// A token is a few KiB: a larger file holds no token, and taking it whole would only cost
// memory and then fail every signed call.
inline constexpr size_t kTokenFileLimit = 1024 * 1024;

// The token file's text trimmed of Unicode white space; none when missing, unreadable,
// not a regular file, larger than any token, not UTF-8 or empty.
std::optional<std::string> read_stored_token(const std::filesystem::path& token_file);

// Where the stored token is read from at start-up: the token file by default; the launcher
// passes the account's loader, which also asks the desktop's secret store.
using TokenLoader = std::function<std::optional<std::string>(const std::filesystem::path&)>;

// Builds the client from the base URL (used unchanged) and the stored token. A client that
// cannot be built stops the process.
ApiClient create_api_client(std::string api_base_url, const TokenLoader& load_token = read_stored_token,
                            HttpSettings http = {});

}  // namespace quorvel::api

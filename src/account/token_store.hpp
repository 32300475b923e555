#pragma once
// The access token: the bearer token of the shared API configuration, persisted in the
// desktop's secret store when one answers, else in the owner-only token file.
#include <boost/asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

#include "api/configuration.hpp"

namespace quorvel::account {

// Sets (or with none clears) the bearer token, then persists the change. Never fails: a
// persistence problem is reported on standard error and the in-memory change stands.
boost::asio::awaitable<void> set_token(api::ApiClient& client, std::optional<std::string> token);

// Blocking part of set_token. Gives the report to print, or none when all went well.
std::optional<std::string> persist_token(const std::filesystem::path& token_file,
                                         const std::optional<std::string>& token);

// The token stored at start-up. A token file left from a run without a secret store is
// moved into the store when one answers now. Blocking.
std::optional<std::string> load_stored_token(const std::filesystem::path& token_file);

}  // namespace quorvel::account

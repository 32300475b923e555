#pragma once
// The desktop's secret store (the Secret Service on the session bus, through libsecret).
// The token is filed under the path of the token file it replaces, so each configuration
// folder keeps its own sign-in. Blocking calls: run them on the blocking pool.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::account {

// True when a session bus is configured (never auto-launched) and a Secret Service owns its
// name there right now.
bool secret_store_available();

// The error texts are the store's own; they never hold the secret.
std::expected<std::optional<std::string>, std::string> secret_store_lookup(
    const std::filesystem::path& token_file);
std::expected<void, std::string> secret_store_save(const std::filesystem::path& token_file,
                                                   const std::string& token);
std::expected<void, std::string> secret_store_clear(const std::filesystem::path& token_file);

}  // namespace quorvel::account

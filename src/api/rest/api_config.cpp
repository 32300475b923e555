/*
 * Takes snapshots of the shared configuration, so a request can go on without holding its lock.
 */
#include "api/rest/api_config.hpp"

namespace quorvel::api::rest {

// The client is held by reference across the suspension, so it must outlive the awaited call.
boost::asio::awaitable<Configuration> api_config(const ApiClient& client) {
  Configuration copy;
  {
    auto access = co_await client.config->lock();
    copy = *access;
  }
  co_return copy;
}

boost::asio::awaitable<Configuration> public_api_config(const ApiClient& client) {
  Configuration copy = co_await api_config(client);
  // Clears the token in the copy only; the client keeps its own.
  copy.bearer_access_token.reset();
  co_return copy;
}

}  // namespace quorvel::api::rest

#pragma once
// A command's private copy of the API configuration, taken under the configuration lock.
#include <boost/asio/awaitable.hpp>

#include "api/configuration.hpp"

namespace quorvel::api::rest {

// Every field copied; the lock is held only while copying.
boost::asio::awaitable<Configuration> api_config(const ApiClient& client);
// The same copy without the bearer token, for the public pages.
boost::asio::awaitable<Configuration> public_api_config(const ApiClient& client);

}  // namespace quorvel::api::rest

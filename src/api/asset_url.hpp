#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::api {

// A server-given asset reference as an absolute URL: absolute http(s) references stay,
// anything else is joined to the base with exactly one "/".
std::optional<std::string> resolve_asset_url(std::string_view base_url, std::optional<std::string> reference);

}  // namespace quorvel::api

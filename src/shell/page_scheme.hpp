#pragma once
// The page scheme: the web UI's own origin, answered from the asset table.
#include <webkit2/webkit2.h>

#include <string_view>

#include "context/application_context.hpp"

namespace quorvel::shell {

inline constexpr std::string_view kPageScheme = "quorvel";
// The origin every page of the web UI comes from.
inline constexpr std::string_view kPageOrigin = "quorvel://localhost";

// Registers the scheme on the web context, secure and CORS-enabled, answering every request
// with resolve_asset_request and the context's Content-Security-Policy. The context must
// outlive the web context's use of it.
void register_page_scheme(WebKitWebContext* web_context, const context::ApplicationContext& ctx);

// The address of a page of the asset table ("index.html" → quorvel://localhost/index.html).
std::string page_url(std::string_view page);

}  // namespace quorvel::shell

#pragma once
// Answers the web view's requests to the page scheme from the asset table.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "context/asset_table.hpp"

namespace quorvel::context {

struct ResolvedAsset {
  std::string bytes;
  std::string content_type;
};

// The request path (as the web view gives it, without query) → the asset and its content
// type. Paths that name no asset fall back to the single page; fails only when even that
// is missing.
std::expected<ResolvedAsset, std::string> resolve_asset_request(const AssetTable& assets,
                                                                std::string_view path);

// %XX sequences decoded; malformed ones are kept as written.
std::string percent_decode(std::string_view text);

// The table key for a request path: "/" and its non-empty components joined by "/".
std::string asset_key(std::string_view path);

// The content type detected from the first bytes, for the file kinds a web page ships;
// none when nothing matches.
std::optional<std::string> sniff_content_type(std::string_view bytes);

// The content type of a served name: sniffed first unless the name ends in ".svg" (a
// sniffed "text/plain" does not count), else by extension.
std::string content_type_for(std::string_view name, std::string_view bytes);

}  // namespace quorvel::context

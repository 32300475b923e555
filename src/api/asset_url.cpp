/*
 * Turns an asset reference into an address that can be fetched, or none when the reference is
 * absent or empty.
 */
#include "api/asset_url.hpp"

namespace quorvel::api {

std::optional<std::string> resolve_asset_url(std::string_view base_url,
                                             std::optional<std::string> reference) {
  if (!reference || reference->empty()) return std::nullopt;
  if (reference->starts_with("http://") || reference->starts_with("https://")) return reference;
  while (!base_url.empty() && base_url.back() == '/') base_url.remove_suffix(1);
  std::string_view ref = *reference;
  while (!ref.empty() && ref.front() == '/') ref.remove_prefix(1);
  std::string out(base_url);
  out += '/';
  out += ref;
  return out;
}

}  // namespace quorvel::api

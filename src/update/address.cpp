/*
 * Parses an address with libcurl and lets it through by scheme and, for http, by host.
 * check_fetch_address holds the rule and answers with success or a refusal text. refused_redirect
 * turns that round for the HTTP client: a value means stop, an empty optional means go on.
 */
#include "update/address.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <memory>

#include "update/texts.hpp"

namespace quorvel::update {

namespace {

struct UrlFree {
  void operator()(CURLU* u) const { curl_url_cleanup(u); }
};

std::string part(CURLU* url, CURLUPart which) {
  char* text = nullptr;
  // A part that is missing or cannot be read becomes an empty string, which matches no accepted
  // scheme or host, so the address ends up refused.
  if (curl_url_get(url, which, &text, 0) != CURLUE_OK || text == nullptr) return {};
  std::string out = text;
  curl_free(text);
  return out;
}

bool is_loopback(std::string host) {
  if (host == "localhost") return true;
  // libcurl hands out an IPv6 host in brackets, which inet_pton does not take: "[::1]" becomes
  // "::1".
  if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  in_addr v4{};
  if (inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
  in6_addr v6{};
  return inet_pton(AF_INET6, host.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

}  // namespace

std::expected<void, std::string> check_fetch_address(std::string_view url) {
  const std::string text(url);
  std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) != CURLUE_OK) {
    return std::unexpected(std::string(kInvalidAddressPrefix) + text);
  }
  const std::string scheme = part(parsed.get(), CURLUPART_SCHEME);
  if (scheme == "https") return {};
  if (scheme == "http" && is_loopback(part(parsed.get(), CURLUPART_HOST))) return {};
  return std::unexpected(std::string(kUnsafeAddressPrefix) + text);
}

std::optional<std::string> refused_redirect(const std::string& next_url) {
  if (auto safe = check_fetch_address(next_url); !safe) return safe.error();
  return std::nullopt;
}

}  // namespace quorvel::update

#include "account/authorize_url.hpp"

#include <curl/curl.h>

#include <memory>
#include <optional>
#include <string>

#include "account/pkce.hpp"
#include "account/texts.hpp"
#include "account/uri_escape.hpp"
#include "api/rest/url.hpp"

namespace quorvel::account {

namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

// A browser drops C0 controls and blanks around an address and tabs and line breaks in it.
std::string trimmed_like_a_browser(std::string_view text) {
  auto c0_or_blank = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!text.empty() && c0_or_blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && c0_or_blank(text.back())) text.remove_suffix(1);
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// The part as the parser holds it, without decoding, or why there is none.
std::expected<std::string, CURLUcode> get_part(CURLU* url, CURLUPart part, unsigned int flags = 0) {
  char* text = nullptr;
  const CURLUcode rc = curl_url_get(url, part, &text, flags);
  if (rc != CURLUE_OK) return std::unexpected(rc);
  std::string out(text != nullptr ? text : "");
  curl_free(text);
  return out;
}

// What the player can put right in the address.
std::string cause_of(CURLUcode code) {
  switch (code) {
    case CURLUE_BAD_SCHEME:
    case CURLUE_UNSUPPORTED_SCHEME:
    case CURLUE_BAD_SLASHES:
      return std::string(kAddressBadScheme);
    case CURLUE_NO_HOST:
    case CURLUE_BAD_HOSTNAME:
    case CURLUE_BAD_IPV6:
      return std::string(kAddressBadHost);
    case CURLUE_BAD_PORT_NUMBER:
      return std::string(kAddressBadPort);
    case CURLUE_BAD_LOGIN:
    case CURLUE_BAD_USER:
    case CURLUE_BAD_PASSWORD:
      return std::string(kAddressBadLogin);
    case CURLUE_MALFORMED_INPUT:
    case CURLUE_BAD_PATH:
    case CURLUE_BAD_QUERY:
    case CURLUE_BAD_FRAGMENT:
      return std::string(kAddressControlCharacters);
    default:
      return curl_url_strerror(code);
  }
}

}  // namespace

std::expected<std::string, std::string> authorize_url(std::string_view base_url,
                                                      std::string_view redirect_uri,
                                                      std::string_view challenge, std::string_view state) {
  auto refuse = [](CURLUcode code) {
    return std::unexpected(std::string(kInvalidServerAddressPrefix) + cause_of(code));
  };
  const std::string text = trimmed_like_a_browser(std::string(base_url) + "/oauth2/authorize");
  Url url(curl_url());
  if (!url) return refuse(CURLUE_OUT_OF_MEMORY);
  // Blanks are let through here and encoded below, as a browser does; any scheme parses.
  constexpr unsigned int kLikeABrowser = CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME;
  if (CURLUcode rc = curl_url_set(url.get(), CURLUPART_URL, text.c_str(), kLikeABrowser); rc != CURLUE_OK) {
    return refuse(rc);
  }

  api::rest::QueryPairs pairs;
  pairs.add("response_type", "code")
      .add("client_id", kClientId)
      .add("redirect_uri", redirect_uri)
      .add("code_challenge", challenge)
      .add("code_challenge_method", "S256")
      .add("state", state);
  std::string query = pairs.encoded();
  if (auto existing = get_part(url.get(), CURLUPART_QUERY); existing && !existing->empty()) {
    query = uri_escaped(*existing) + "&" + query;
  }
  const std::string path = uri_escaped(get_part(url.get(), CURLUPART_PATH).value_or("/"));
  const auto fragment = get_part(url.get(), CURLUPART_FRAGMENT);
  // Scheme and authority as the parser writes them; the rest is joined here, because the
  // parser would turn the upper-case escapes of the query pairs into lower-case ones.
  CURLUcode rc = curl_url_set(url.get(), CURLUPART_PATH, "/", 0);
  if (rc == CURLUE_OK) rc = curl_url_set(url.get(), CURLUPART_QUERY, nullptr, 0);
  if (rc == CURLUE_OK) rc = curl_url_set(url.get(), CURLUPART_FRAGMENT, nullptr, 0);
  if (rc != CURLUE_OK) return refuse(rc);
  auto origin = get_part(url.get(), CURLUPART_URL, CURLU_NO_DEFAULT_PORT);
  if (!origin) return refuse(origin.error());
  if (origin->ends_with('/')) origin->pop_back();  // the path set above
  std::string whole = *origin + path + "?" + query;
  if (fragment) whole += "#" + uri_escaped(*fragment);
  return whole;
}

}  // namespace quorvel::account

/*
 * Checks an address and hands it to the desktop's default application. open_url runs both steps,
 * and an address refused by the check is never launched.
 */
#include "shell/opener.hpp"

#include <gio/gio.h>
#include <glib.h>

#include <array>

namespace quorvel::shell {

std::expected<std::string, std::string> checked_open_url(std::string_view url) {
  auto refuse = [&] { return std::unexpected("Not allowed to open url " + std::string(url)); };
  static constexpr std::array<std::string_view, 4> kAllowed = {"mailto:", "tel:", "http://", "https://"};
  std::string_view scheme;
  for (std::string_view prefix : kAllowed) {
    if (url.starts_with(prefix)) scheme = prefix;
  }
  if (scheme.empty()) return refuse();
  // The text goes to another program: it must be one well-formed URI, nothing around it.
  const std::string text(url);
  // RFC 3986 has no room for blanks or control characters, whatever a parser lets through.
  for (unsigned char c : text) {
    // The char is unsigned so that bytes above 0x7f do not turn negative and count as control
    // characters.
    if (c <= 0x20 || c == 0x7f) return refuse();
  }
  GError* error = nullptr;
  GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, &error);
  if (!uri) {
    g_error_free(error);
    return refuse();
  }
  const char* host = g_uri_get_host(uri);
  const bool web = scheme.starts_with("http");
  const bool ok = !web || (host != nullptr && *host != '\0');
  g_uri_unref(uri);
  if (!ok) return refuse();
  return text;
}

std::expected<void, std::string> launch_default_handler(const std::string& url) {
  GError* error = nullptr;
  if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error)) return {};
  // Covers a failure that comes without a GError.
  std::string text = error ? error->message : "no application opens " + url;
  if (error) g_error_free(error);
  return std::unexpected(text);
}

std::expected<void, std::string> open_url(std::string_view url) {
  auto checked = checked_open_url(url);
  if (!checked) return std::unexpected(checked.error());
  return launch_default_handler(*checked);
}

}  // namespace quorvel::shell

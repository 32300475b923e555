#pragma once
// The opener's scope: which addresses the page may hand to the system's default handler.
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::shell {

// Web pages, mail addresses and telephone numbers open ("http://*", "https://*", "mailto:*",
// "tel:*"); the address must also parse as a URI, and a web address needs a host. Returns
// the address to open, or "Not allowed to open url <url>".
std::expected<std::string, std::string> checked_open_url(std::string_view url);

// Hands an address to the handler the desktop registered for its scheme (GIO; the address
// is one argument of that program, never a shell command line). Any thread.
std::expected<void, std::string> launch_default_handler(const std::string& url);

// checked_open_url, then launch_default_handler: the opener as the sign-in uses it.
std::expected<void, std::string> open_url(std::string_view url);

}  // namespace quorvel::shell

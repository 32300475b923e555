#pragma once
// Which addresses the updater fetches: https everywhere, plain http only to this machine.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::update {

// Success for an https address, or an http one whose host is a loopback address
// (127.0.0.0/8, ::1, localhost); otherwise the reason, naming the address.
std::expected<void, std::string> check_fetch_address(std::string_view url);

// The same rule for each redirect (HttpRequest::check_redirect): the reason, or none.
std::optional<std::string> refused_redirect(const std::string& next_url);

}  // namespace quorvel::update

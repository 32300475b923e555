#pragma once
// Addresses brought into the form RFC 3986 allows without changing what they mean.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::account {

// A "%" at i followed by two hexadecimal digits.
bool is_escape_at(std::string_view text, std::size_t i);

// Appends the byte at i of a path, query or fragment: as it is where RFC 3986 allows it
// there (a "%" only where it starts an escape), else percent-encoded, which decodes back to
// the same byte.
void append_uri_escaped(std::string& out, std::string_view text, std::size_t i);

// Every byte of text through append_uri_escaped.
std::string uri_escaped(std::string_view text);

}  // namespace quorvel::account

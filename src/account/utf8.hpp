#pragma once
// Small UTF-8 helpers of the callback listener.
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::account {

// Bytes as UTF-8 text, each maximal invalid run becoming U+FFFD (the URL standard's
// "UTF-8 decode without BOM"; a leading byte-order mark is kept).
std::string utf8_lossy(std::string_view bytes);

// The words of valid UTF-8 text, separated by Unicode white space.
std::vector<std::string> split_unicode_whitespace(std::string_view text);

}  // namespace quorvel::account

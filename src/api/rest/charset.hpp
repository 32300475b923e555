#pragma once
// Decoding an answer body into UTF-8 text by the charset of its content type.
#include <string>
#include <string_view>

namespace quorvel::api::rest {

// Resolves a charset label the way the WHATWG Encoding Standard does and returns the
// encoding's name ("UTF-8", "windows-1252", ...); unknown labels give none ("").
std::string encoding_for_label(std::string_view label);

// Decodes body bytes: a byte-order mark wins over the label, an unknown or missing label
// means UTF-8, and invalid sequences become U+FFFD. Never fails.
std::string decode_body(std::string_view bytes, std::string_view charset_label);

}  // namespace quorvel::api::rest

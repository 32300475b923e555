#pragma once
// A text as failure messages quote it: in double quotes, with the escapes of a debug view
// (\" \\ \n \r \t \0, and \u{..} for control and invisible format characters), so that what
// the page or the server sent can be read in the message whatever it holds.
#include <string>
#include <string_view>

namespace quorvel::api::json {

void append_debug_quoted(std::string& out, std::string_view text);

}  // namespace quorvel::api::json

#pragma once
// What the page may call: the shell's plugin commands granted to window "main" on local
// pages, the program's own commands from local pages only, and the opener's URL scope.
#include <expected>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::ipc {

// Local: the main frame of a page served by the launcher's own page scheme. Every other
// page (another origin, a sub-frame, a page reached by navigating away) is remote.
enum class Origin { Local, Remote };

struct CommandGrant {
  Origin context = Origin::Local;
  std::vector<std::string> windows;   // label patterns, "*" matching any text
  std::vector<std::string> webviews;  // label patterns
  bool operator==(const CommandGrant&) const = default;
};

using AllowedCommandTable = std::map<std::string, std::vector<CommandGrant>, std::less<>>;

struct ScopeLists {
  std::vector<std::string> allow;  // URL patterns, "*" matching any text
  std::vector<std::string> deny;
};
using GlobalScopeTable = std::map<std::string, ScopeLists, std::less<>>;

// The resolved grant of window "main": 113 plugin commands, nothing denied.
const AllowedCommandTable& allowed_command_table();
const AllowedCommandTable& denied_command_table();
const GlobalScopeTable& global_scope_table();

// The matching grants (none needed for the program's own commands from a local page), or
// "Command <name> not allowed by ACL".
std::expected<std::vector<CommandGrant>, std::string> check_command_access(std::string_view name,
                                                                           std::string_view window_label,
                                                                           std::string_view webview_label,
                                                                           Origin origin);

// A "plugin:<plugin>|<command>" name split at the first "|"; false for any other name.
bool split_plugin_command(std::string_view name, std::string_view& plugin, std::string_view& command);

// The opener's scope: an address matching one of its allowed patterns (and none of the
// denied) may open; else "Not allowed to open url <url>".
std::expected<void, std::string> check_open_url(std::string_view url);

// "*" stands for any text (also empty); everything else matches itself exactly.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace quorvel::ipc

/*
 * Decides whether a page may run a command and whether a URL may be opened. check_command_access
 * consults the denied table first, then lets local pages run commands without the plugin prefix,
 * and otherwise collects the allowed grants that fit the caller's origin and labels.
 * check_open_url applies the opener's deny and allow patterns. Both match patterns through
 * glob_match. The tables are function-local statics, built once on first use and constant
 * afterwards, so concurrent readers need no lock.
 */
#include "ipc/permissions.hpp"

#include <algorithm>
#include <initializer_list>

#include "ipc/invocation.hpp"

namespace quorvel::ipc {

namespace {

// Full names have the form "plugin:<plugin>|<command>"; build_allowed() composes them and
// split_plugin_command() takes them apart.
constexpr std::string_view kPluginPrefix = "plugin:";

struct PluginGrants {
  std::string_view plugin;
  // An initializer_list does not own its elements. The lists in kGranted last because that object
  // has static lifetime; one built inside a function would not outlive it.
  std::initializer_list<std::string_view> commands;
};

// The expansion of the capability of window "main" (the default sets of core, dialog,
// opener and updater, the window and webview extras, and only the restart of process).
const std::initializer_list<PluginGrants> kGranted = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
      "supports_multiple_windows", "shell_version", "version"}},
    {"dialog", {"message", "open", "save"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"}},
    {"process", {"restart"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template", "set_icon_with_as_template",
      "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path", "set_title", "set_tooltip",
      "set_visible"}},
    {"updater", {"check", "download", "download_and_install", "install"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "set_webview_focus", "webview_position", "webview_show",
      "webview_size"}},
    {"window",
     {"activity_name",
      "available_monitors",
      "center",
      "close",
      "current_monitor",
      "cursor_position",
      "get_all_windows",
      "hide",
      "inner_position",
      "inner_size",
      "internal_toggle_maximize",
      "is_always_on_top",
      "is_closable",
      "is_decorated",
      "is_enabled",
      "is_focused",
      "is_fullscreen",
      "is_maximizable",
      "is_maximized",
      "is_minimizable",
      "is_minimized",
      "is_resizable",
      "is_visible",
      "minimize",
      "monitor_from_point",
      "outer_position",
      "outer_size",
      "primary_monitor",
      "scale_factor",
      "scene_identifier",
      "set_min_size",
      "set_size",
      "set_skip_taskbar",
      "start_dragging",
      "theme",
      "title",
      "toggle_maximize"}},
};

// Granted twice because two granted sets both name them; the second grant changes nothing.
constexpr std::string_view kTwice[] = {
    "plugin:menu|items",    "plugin:menu|new",       "plugin:tray|new",        "plugin:tray|set_icon",
    "plugin:tray|set_menu", "plugin:tray|set_title", "plugin:tray|set_tooltip"};

// Every grant made here is for local pages in the window labelled "main" and names no web view.
// Names listed in kTwice must also appear in kGranted, because the result of find() is
// dereferenced directly. Such a name carries two equal grants, so "plugin:tray|new" called from
// "main" gets both back from check_command_access.
AllowedCommandTable build_allowed() {
  const CommandGrant grant{Origin::Local, {"main"}, {}};
  AllowedCommandTable table;
  for (const PluginGrants& group : kGranted) {
    for (std::string_view command : group.commands) {
      std::string name = std::string(kPluginPrefix) + std::string(group.plugin) + "|" + std::string(command);
      table[name].push_back(grant);
    }
  }
  for (std::string_view name : kTwice) table.find(name)->second.push_back(grant);
  return table;
}

// An empty pattern list matches nothing, so a grant without web view patterns depends on its
// window patterns alone.
bool any_match(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [&](const std::string& p) { return glob_match(p, label); });
}

// The origin must agree, but then either label is enough: a matching window covers the web views
// inside it whatever their own labels are.
bool grant_matches(const CommandGrant& grant, std::string_view window, std::string_view webview,
                   Origin origin) {
  return grant.context == origin && (any_match(grant.windows, window) || any_match(grant.webviews, webview));
}

std::string not_allowed(std::string_view name) {
  return "Command " + shown_command_name(name) + " not allowed by ACL";
}

}  // namespace

const AllowedCommandTable& allowed_command_table() {
  static const AllowedCommandTable table = build_allowed();
  return table;
}

// Holds no entries, so the denial step currently rejects nothing. An entry added here would take
// precedence over any allowed grant of the same origin, and would also apply to the program's own
// commands.
const AllowedCommandTable& denied_command_table() {
  static const AllowedCommandTable table;
  return table;
}

const GlobalScopeTable& global_scope_table() {
  // check_open_url() reads the "opener" entry with at(), which throws when the key is absent, so
  // that key has to stay.
  static const GlobalScopeTable table = {
      {"opener", ScopeLists{{"mailto:*", "tel:*", "http://*", "https://*"}, {}}}};
  return table;
}

// Matches the whole text, case-sensitively; '*' stands for any run of bytes, including none and
// including slashes, and there is no escape for it. For "a*bc" against "abbc", the star first
// takes nothing, 'b' matches, then 'c' fails on the second 'b'; the star grows to cover one 'b'
// and the remaining "bc" matches.
bool glob_match(std::string_view pattern, std::string_view text) {
  // Iterative wildcard match with one backtrack point: linear in practice, no recursion.
  size_t p = 0, t = 0, star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      // Lets the latest star take one more byte and retries what follows it. Earlier stars need no
      // retry, since giving them more text could not leave a better remainder for this one.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With the text used up, only stars may remain in the pattern: "main*" matches "main", but
  // "main" does not match "mai".
  return p == pattern.size();
}

// Splits at the first bar, so "plugin:menu|new" gives "menu" and "new". The outputs are views into
// `name`, are written only on success, and may be empty.
bool split_plugin_command(std::string_view name, std::string_view& plugin, std::string_view& command) {
  if (!name.starts_with(kPluginPrefix)) return false;
  std::string_view rest = name.substr(kPluginPrefix.size());
  auto bar = rest.find('|');
  if (bar == std::string_view::npos) return false;
  plugin = rest.substr(0, bar);
  command = rest.substr(bar + 1);
  return true;
}

// An empty list is a success, returned for local commands that need no grant; refusal is reported
// only through the error.
std::expected<std::vector<CommandGrant>, std::string> check_command_access(std::string_view name,
                                                                           std::string_view window_label,
                                                                           std::string_view webview_label,
                                                                           Origin origin) {
  const bool plugin_command = name.starts_with(kPluginPrefix);
  if (auto denied = denied_command_table().find(name); denied != denied_command_table().end()) {
    for (const CommandGrant& grant : denied->second) {
      // Only the origin counts for a denial; window and web view labels are not compared.
      if (grant.context == origin) return std::unexpected(not_allowed(name));
    }
  }
  // The program defines no permissions of its own: its commands need none from local pages.
  if (!plugin_command && origin == Origin::Local) return std::vector<CommandGrant>{};

  // A command without the plugin prefix gets here only from a non-local origin. The allowed table
  // holds plugin names alone, so it ends up refused.
  std::vector<CommandGrant> kept;
  if (auto allowed = allowed_command_table().find(name); allowed != allowed_command_table().end()) {
    for (const CommandGrant& grant : allowed->second) {
      if (grant_matches(grant, window_label, webview_label, origin)) kept.push_back(grant);
    }
  }
  if (kept.empty()) return std::unexpected(not_allowed(name));
  return kept;
}

std::expected<void, std::string> check_open_url(std::string_view url) {
  const ScopeLists& scope = global_scope_table().at("opener");
  auto matches = [&](const std::vector<std::string>& patterns) {
    return std::any_of(patterns.begin(), patterns.end(),
                       [&](const std::string& p) { return glob_match(p, url); });
  };
  // Denial wins over permission, and a URL that matches neither list is refused too.
  if (matches(scope.deny) || !matches(scope.allow)) {
    return std::unexpected("Not allowed to open url " + std::string(url));
  }
  return {};
}

}  // namespace quorvel::ipc

/*
 * Checks who may call which command. The access check weighs the full command name, the window
 * label and the origin of the page: local calls from window main pass if they name a plugin
 * command in the allowed table or carry no plugin prefix. A granted call returns its list of
 * grants, a refused one an error text. Opening a URL is checked separately against text patterns.
 */
#include "ipc/permissions.hpp"

#include <gtest/gtest.h>

namespace quorvel::ipc {
namespace {

struct AccessCase {
  const char* name;
  const char* window;
  Origin origin;
  bool allowed;
};

TEST(PermissionsTest, AccessCheckFollowsTheGrantOfWindowMain) {
  // The whole name has to match, case included: an extra "|x", a missing command part or a capital
  // W is refused. Names without the plugin prefix need no entry, so even an unknown one passes
  // from the local main window.
  const AccessCase cases[] = {
      {"plugin:window|set_size", "main", Origin::Local, true},
      {"plugin:window|start_dragging", "main", Origin::Local, true},
      {"plugin:window|internal_toggle_maximize", "main", Origin::Local, true},
      {"plugin:app|version", "main", Origin::Local, true},
      {"plugin:dialog|message", "main", Origin::Local, true},
      {"plugin:updater|download_and_install", "main", Origin::Local, true},
      {"plugin:opener|open_url", "main", Origin::Local, true},
      {"plugin:process|restart", "main", Origin::Local, true},
      {"plugin:process|exit", "main", Origin::Local, false},
      {"plugin:window|set_fullscreen", "main", Origin::Local, false},
      {"plugin:window|set_size", "settings", Origin::Local, false},
      {"plugin:window|set_size", "", Origin::Local, false},
      {"plugin:window|set_size", "main", Origin::Remote, false},
      {"plugin:window|set_size|x", "main", Origin::Local, false},
      {"plugin:window", "main", Origin::Local, false},
      {"plugin:Window|set_size", "main", Origin::Local, false},
      {"api_get_games", "main", Origin::Local, true},
      {"api_not_a_command", "main", Origin::Local, true},  // the dispatch answers "not found"
      {"api_get_games", "main", Origin::Remote, false},
      {"app_quit", "main", Origin::Remote, false},
  };
  for (const AccessCase& c : cases) {
    auto access = check_command_access(c.name, c.window, "", c.origin);
    EXPECT_EQ(access.has_value(), c.allowed) << c.name << " from " << c.window;
    // The second condition keeps error() from being read on a call that was wrongly allowed, which
    // would be undefined behaviour.
    if (!c.allowed && !access) {
      EXPECT_EQ(access.error(), "Command " + std::string(c.name) + " not allowed by ACL");
    }
  }
  // The program's own commands need no grant; plugin commands carry theirs.
  EXPECT_TRUE(check_command_access("api_get_games", "main", "", Origin::Local)->empty());
  auto grants = *check_command_access("plugin:window|set_size", "main", "", Origin::Local);
  ASSERT_EQ(grants.size(), 1u);
  EXPECT_EQ(grants[0], (CommandGrant{Origin::Local, {"main"}, {}}));
}

TEST(PermissionsTest, TablesHoldTheResolvedGrant) {
  const auto& table = allowed_command_table();
  EXPECT_EQ(table.size(), 113u);
  // Counts the names that carry exactly two grants. The loop holds each grant to the same value,
  // so the two are equal.
  size_t doubled = 0;
  for (const auto& [name, grants] : table) {
    ASSERT_FALSE(grants.empty()) << name;
    for (const auto& g : grants) EXPECT_EQ(g, (CommandGrant{Origin::Local, {"main"}, {}})) << name;
    if (grants.size() == 2) ++doubled;
  }
  EXPECT_EQ(doubled, 7u);
  EXPECT_EQ(table.at("plugin:tray|set_tooltip").size(), 2u);
  EXPECT_TRUE(denied_command_table().empty());
  const auto& opener = global_scope_table().at("opener");
  EXPECT_EQ(opener.allow, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(opener.deny.empty());
}

TEST(PermissionsTest, OpenerScopeAllowsWebMailAndPhoneOnly) {
  for (const char* url : {"https://quorvel.example/konto/benachrichtigungen", "http://127.0.0.1:8080/x",
                          "mailto:support@quorvel.example", "tel:+49301234", "https://"}) {
    EXPECT_TRUE(check_open_url(url).has_value()) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://host/x", "HTTPS://x",
                          " https://x", "https:/x", "quorvel://localhost/index.html", ""}) {
    auto refused = check_open_url(url);
    ASSERT_FALSE(refused.has_value()) << url;
    EXPECT_EQ(refused.error(), "Not allowed to open url " + std::string(url));
  }
}

TEST(PermissionsTest, GlobStarMatchesAnyText) {
  EXPECT_TRUE(glob_match("main", "main"));
  EXPECT_FALSE(glob_match("main", "main2"));
  EXPECT_TRUE(glob_match("*", ""));
  // The first star can take "-" and the second "-b-". In the next case the text ends without a c,
  // so the pattern fails as a whole.
  EXPECT_TRUE(glob_match("a*b*c", "a-b-b-c"));
  EXPECT_FALSE(glob_match("a*b*c", "a-b-b-"));
}

}  // namespace
}  // namespace quorvel::ipc

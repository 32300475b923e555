/*
 * Checks the list of installed versions, where server, platform and game id together form a slot:
 * recording an install clears its slot and appends the new record, and a lookup returns the slot's
 * first record.
 */
#include "games/bookkeeping.hpp"

#include <gtest/gtest.h>

#include "api/platform_id.hpp"

namespace quorvel::games {
namespace {

// Name and path are derived from the slug, so the slug alone tells records apart.
app::InstalledVersion rec(std::string server, int64_t game, std::string platform, std::string slug) {
  return app::InstalledVersion{std::move(server), game,        std::move(platform), slug,
                               slug + "-name",    "/g/" + slug};
}

TEST(RecordInstall, ReplacesEveryRecordOfTheSlotAndAppends) {
  const std::string here = api::platform_id();
  // Only the first and last records share the new one's slot; a trailing slash already makes a
  // different server.
  std::vector<app::InstalledVersion> installs = {
      rec("http://s", 1, here, "a1"),
      rec("http://s/", 1, here, "other-server"),
      rec("http://s", 1, "windows-x86_64", "other-platform"),
      rec("http://s", 2, here, "other-game"),
      rec("http://s", 1, here, "hand-edited-duplicate"),
  };
  auto replaced = record_install(installs, rec("http://s", 1, here, "a2"));
  ASSERT_TRUE(replaced.has_value());
  // Two records are removed, but only the first of them is returned.
  EXPECT_EQ(replaced->version_slug, "a1");
  std::vector<std::string> slugs;
  for (const auto& v : installs) slugs.push_back(v.version_slug);
  EXPECT_EQ(slugs, (std::vector<std::string>{"other-server", "other-platform", "other-game", "a2"}));

  std::vector<app::InstalledVersion> none;
  EXPECT_FALSE(record_install(none, rec("http://s", 1, here, "a1")).has_value());
  EXPECT_EQ(none.size(), 1u);
}

TEST(FindInstalledSlug, FirstRecordOfServerPlatformAndGame) {
  const std::string here = api::platform_id();
  const std::vector<app::InstalledVersion> installs = {
      rec("http://s/", 1, here, "trailing-slash"),
      rec("http://s", 1, "windows-x86_64", "other-platform"),
      rec("http://s", 1, here, "first"),
      rec("http://s", 1, here, "second"),
  };
  // The two records ahead of "first" differ in server spelling or platform and are passed over.
  EXPECT_EQ(find_installed_slug(installs, "http://s", 1), "first");
  EXPECT_EQ(find_installed_slug(installs, "http://s", 2), std::nullopt);
  EXPECT_EQ(find_installed_slug(installs, "http://x", 1), std::nullopt);
}

}  // namespace
}  // namespace quorvel::games

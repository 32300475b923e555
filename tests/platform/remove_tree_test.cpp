// Removal by descriptor in real folders: what was asked for goes, and nothing outside it,
// whatever is swapped for a link while the removal walks.
#include "platform/remove_tree.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>

#include "support/temp_dir.hpp"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

struct RemoveTreeTest : ::testing::Test {
  testing::TempDir dir;
  fs::path base = dir / "base";
  // Another user's home, which a link can lead to: its entries share names with ours.
  fs::path victim = dir / "victim";

  void SetUp() override {
    write_file(victim / "1.0/keep.txt", "victim's 1.0");
    write_file(victim / "Documents/letter.txt", "victim's letter");
    write_file(victim / ".ssh/id", "victim's key");
  }
  void expect_victim_whole() const {
    EXPECT_EQ(read_file(victim / "1.0/keep.txt"), "victim's 1.0");
    EXPECT_EQ(read_file(victim / "Documents/letter.txt"), "victim's letter");
    EXPECT_EQ(read_file(victim / ".ssh/id"), "victim's key");
  }
  static bool gone(const fs::path& p) { return !fs::exists(fs::symlink_status(p)); }
};

TEST_F(RemoveTreeTest, ATreeWithLinksAndReadOnlyEntriesGoesAndNothingItLinksTo) {
  write_file(base / "1.0/bin/game", "game");
  write_file(base / "1.0/Documents/save", "a save");
  fs::create_directory_symlink(victim, base / "1.0/home-link");
  fs::create_symlink(victim / "Documents/letter.txt", base / "1.0/letter-link");
  fs::create_symlink(dir / "nowhere", base / "1.0/dangling");
  write_file(base / "1.0/read-only.txt", "r");
  fs::permissions(base / "1.0/read-only.txt", fs::perms::owner_read);
  write_file(base / "1.0/locked/inside.txt", "i");
  fs::permissions(base / "1.0/locked", fs::perms::owner_read | fs::perms::owner_exec);
  fs::create_directories(base / "1.0/closed/sub");
  fs::permissions(base / "1.0/closed", fs::perms::none);

  EXPECT_EQ(remove_tree({.base = base, .inside = "1.0"}), (std::expected<void, int>{}));
  EXPECT_TRUE(gone(base / "1.0"));
  EXPECT_TRUE(fs::exists(base));
  expect_victim_whole();
}

TEST_F(RemoveTreeTest, WhatIsMissingCountsAsRemovedAndAFileGoesAsAFile) {
  EXPECT_EQ(remove_tree({.base = base, .inside = "1.0"}), (std::expected<void, int>{}));
  EXPECT_EQ(remove_tree({.base = dir / "no-base", .inside = ".staging/1.0"}), (std::expected<void, int>{}));
  write_file(base / "file", "f");
  EXPECT_EQ(remove_tree({.base = base, .inside = "file"}), (std::expected<void, int>{}));
  EXPECT_TRUE(gone(base / "file"));
  EXPECT_EQ(remove_tree({.base = base, .inside = ""}), std::unexpected(EINVAL));
  EXPECT_EQ(remove_tree({.base = base, .inside = ".."}), std::unexpected(EINVAL));
}

// A part of the way that is a link is never walked through (O_NOFOLLOW with O_DIRECTORY
// answers ENOTDIR there).
TEST_F(RemoveTreeTest, ALinkOnTheWayRefusesTheRemoval) {
  fs::create_directories(base);
  fs::create_directory_symlink(victim, base / ".staging");
  EXPECT_EQ(remove_tree({.base = base, .inside = ".staging/1.0"}), std::unexpected(ENOTDIR));
  EXPECT_EQ(remove_tree({.base = base, .inside = ".staging/Documents", .content_only = true}),
            std::unexpected(ENOTDIR));
  expect_victim_whole();
}

// Someone who may write the folder swaps a part of it for a link to the victim's home just
// before the removal opens it: the walk stays in the folders it holds.
TEST_F(RemoveTreeTest, AFolderSwappedForALinkDuringTheWalkLeadsNowhereElse) {
  const struct {
    const char* what;
    fs::path inside;      // what is removed, below base
    fs::path swapped;     // the folder swapped, below base, when the walk reaches it
    fs::path moved_away;  // where the swapped folder's content ends up (empty: removed)
  } cases[] = {
      {"the folder asked for", ".staging/1.0", ".staging/1.0", "aside"},
      {"a folder inside it", ".staging/1.0", ".staging/1.0/Documents", "aside"},
      {"a folder two levels down", ".staging/1.0", ".staging/1.0/Documents/.ssh", "aside"},
  };
  for (const auto& c : cases) {
    fs::remove_all(base);
    write_file(base / ".staging/1.0/Documents/.ssh/id", "ours");
    write_file(base / ".staging/1.0/Documents/letter.txt", "ours");
    write_file(base / ".staging/1.0/keep.txt", "ours");
    bool swapped = false;
    const RemovalHook hook = [&](const fs::path& folder) {
      if (swapped || folder != c.swapped) return;
      swapped = true;
      fs::rename(base / c.swapped, base / c.moved_away);
      fs::create_directory_symlink(victim, base / c.swapped);
    };
    EXPECT_EQ(remove_tree({.base = base, .inside = c.inside, .hook = hook}), (std::expected<void, int>{}))
        << c.what;
    EXPECT_TRUE(swapped) << c.what;
    EXPECT_TRUE(gone(base / c.inside)) << c.what;
    expect_victim_whole();
    fs::remove_all(base / c.moved_away);
  }
}

// The parent is held once opened: swapping it for a link then changes nothing.
TEST_F(RemoveTreeTest, TheParentSwappedAfterItWasOpenedKeepsTheRemovalInIt) {
  write_file(base / ".staging/1.0/keep.txt", "ours");
  bool swapped = false;
  const RemovalHook hook = [&](const fs::path& folder) {
    if (swapped || folder != ".staging/1.0") return;
    swapped = true;
    fs::rename(base / ".staging", base / "staging-aside");
    fs::create_directory_symlink(victim, base / ".staging");
  };
  EXPECT_EQ(remove_tree({.base = base, .inside = ".staging/1.0", .hook = hook}),
            (std::expected<void, int>{}));
  EXPECT_TRUE(swapped);
  EXPECT_TRUE(gone(base / "staging-aside/1.0"));
  expect_victim_whole();
}

TEST_F(RemoveTreeTest, AnExpectedFolderGoesOnlyWhileItIsThatFolder) {
  write_file(base / "1.0/a.txt", "checked");
  struct stat st {};
  ASSERT_EQ(::stat((base / "1.0").c_str(), &st), 0);
  const FileId checked{st.st_dev, st.st_ino};
  // Replaced meanwhile by a folder of the same name: it stays, whole.
  fs::rename(base / "1.0", base / "checked");
  write_file(base / "1.0/b.txt", "someone else's");
  EXPECT_EQ(remove_tree({.base = base, .inside = "1.0", .expected = checked}), std::unexpected(ESTALE));
  EXPECT_EQ(read_file(base / "1.0/b.txt"), "someone else's");
  fs::remove_all(base / "1.0");
  fs::rename(base / "checked", base / "1.0");

  // Emptied only: the folder itself stays.
  EXPECT_EQ(remove_tree({.base = base, .inside = "1.0", .expected = checked, .content_only = true}),
            (std::expected<void, int>{}));
  EXPECT_TRUE(fs::is_directory(base / "1.0"));
  EXPECT_TRUE(fs::is_empty(base / "1.0"));
  EXPECT_EQ(remove_tree({.base = base, .inside = "1.0", .expected = checked}), (std::expected<void, int>{}));
  EXPECT_TRUE(gone(base / "1.0"));
}

}  // namespace
}  // namespace quorvel::platform

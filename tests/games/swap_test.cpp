#include "games/swap.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The real file system, except that the named operation on the named path fails.
class FaultyFs : public InstallFs {
 public:
  enum class Op { None, RemoveBackup, MoveAside, Activate, ActivateAndPutBack };
  FaultyFs(Op op, InstallFolders folders) : op_(op), folders_(std::move(folders)) {}

  std::expected<void, std::string> remove_all(const fs::path& path) const override {
    if (op_ == Op::RemoveBackup && path == folders_.backup) {
      // Partly removed, as a real failure midway leaves it.
      fs::remove(folders_.backup / "old-a.txt");
      return std::unexpected(std::string("Permission denied (os error 13)"));
    }
    return InstallFs::remove_all(path);
  }
  std::expected<void, std::string> rename(const fs::path& from, const fs::path& to) const override {
    const bool aside = from == folders_.version && to == folders_.backup;
    const bool activate = from == folders_.staging && to == folders_.version;
    const bool put_back = from == folders_.backup && to == folders_.version;
    if ((op_ == Op::MoveAside && aside) || ((op_ == Op::Activate || op_ == Op::ActivateAndPutBack) && activate) ||
        (op_ == Op::ActivateAndPutBack && put_back)) {
      return std::unexpected(std::string("Device or resource busy (os error 16)"));
    }
    return InstallFs::rename(from, to);
  }

 private:
  Op op_;
  InstallFolders folders_;
};

struct SwapFixture : ::testing::Test {
  testing::TempDir dir;
  InstallFolders folders = install_folders(dir.path(), "1.0");

  void stage_new() {
    write_file(folders.staging / "new.txt", "new");
    write_file(folders.staging / "sub/deep.txt", "deep");
  }
  void install_old() { write_file(folders.version / "old.txt", "old"); }
  bool exists(const fs::path& p) const { return fs::exists(p); }
};

TEST_F(SwapFixture, FirstInstallMovesTheStagingFolderIntoPlace) {
  stage_new();
  ASSERT_TRUE(swap_into_place(real_install_fs(), folders));
  EXPECT_EQ(read_file(folders.version / "sub/deep.txt"), "deep");
  EXPECT_FALSE(exists(folders.staging));
  EXPECT_FALSE(exists(folders.backup));
  EXPECT_TRUE(exists(folders.staging_root));
}

TEST_F(SwapFixture, ReplacesTheVersionFolderAndDropsTheBackupAndALeftoverOne) {
  install_old();
  stage_new();
  write_file(folders.backup / "stale.txt", "stale");
  ASSERT_TRUE(swap_into_place(real_install_fs(), folders));
  EXPECT_EQ(read_file(folders.version / "new.txt"), "new");
  EXPECT_FALSE(exists(folders.version / "old.txt"));
  EXPECT_FALSE(exists(folders.backup));
  EXPECT_FALSE(exists(folders.staging));
}

struct FaultCase {
  FaultyFs::Op op;
  std::string error;
  bool version_is_old;     // else absent
  bool backup_holds_old;   // else absent (or partly removed, see below)
};

TEST_F(SwapFixture, EachFailedStepLeavesTheOutcomeOfTheTable) {
  const FaultCase cases[] = {
      {FaultyFs::Op::RemoveBackup, "Alte Sicherung konnte nicht entfernt werden: Permission denied (os error 13)",
       true, false},
      {FaultyFs::Op::MoveAside,
       "Vorherige Installation konnte nicht ersetzt werden: Device or resource busy (os error 16)", true, false},
      {FaultyFs::Op::Activate, "Installation konnte nicht aktiviert werden: Device or resource busy (os error 16)",
       true, false},
      {FaultyFs::Op::ActivateAndPutBack,
       "Installation konnte nicht aktiviert werden: Device or resource busy (os error 16)", false, true},
  };
  for (const auto& c : cases) {
    fs::remove_all(dir.path());
    install_old();
    stage_new();
    if (c.op == FaultyFs::Op::RemoveBackup) {
      write_file(folders.backup / "old-a.txt", "a");
      write_file(folders.backup / "old-b.txt", "b");
    }
    FaultyFs files(c.op, folders);
    auto got = swap_into_place(files, folders);
    ASSERT_FALSE(got.has_value());
    EXPECT_EQ(got.error(), c.error);
    // The download stays complete for the next attempt.
    EXPECT_EQ(read_file(folders.staging / "sub/deep.txt"), "deep") << c.error;
    if (c.version_is_old) {
      EXPECT_EQ(read_file(folders.version / "old.txt"), "old") << c.error;
    } else {
      EXPECT_FALSE(exists(folders.version)) << c.error;
    }
    if (c.op == FaultyFs::Op::RemoveBackup) {
      EXPECT_FALSE(exists(folders.backup / "old-a.txt"));
      EXPECT_TRUE(exists(folders.backup / "old-b.txt"));
    } else if (c.backup_holds_old) {
      EXPECT_EQ(read_file(folders.backup / "old.txt"), "old");
    } else {
      EXPECT_FALSE(exists(folders.backup)) << c.error;
    }
  }
}

TEST_F(SwapFixture, AnInterruptedSwapIsUndoneBeforeTheNextInstallation) {
  // Killed between the two renames: the installed version waits only in the backup.
  write_file(folders.backup / "old.txt", "old");
  stage_new();
  restore_interrupted_swap(real_install_fs(), folders);
  EXPECT_EQ(read_file(folders.version / "old.txt"), "old");
  EXPECT_FALSE(exists(folders.backup));

  // With the version folder in place a backup is only a leftover and stays for the swap.
  write_file(folders.backup / "stale.txt", "stale");
  restore_interrupted_swap(real_install_fs(), folders);
  EXPECT_EQ(read_file(folders.version / "old.txt"), "old");
  EXPECT_TRUE(exists(folders.backup / "stale.txt"));
}

}  // namespace
}  // namespace quorvel::games

/*
 * Runs the folder swap of an installation on real folders in a temp dir and checks what is left in
 * staging, version and backup afterwards. SwapFixture provides the folder set; the tests fill it
 * by hand, call swap_into_place or restore_interrupted_swap, and read the files back. The good
 * paths go through real_install_fs, while the table test uses FaultyFs to make one chosen step
 * fail. Marker texts such as "old" and "new" tell which tree ended up where.
 */
#include "games/swap.hpp"

#include <gtest/gtest.h>

#include "faulty_fs.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

struct SwapFixture : ::testing::Test {
  testing::TempDir dir;
  // Has to stay below dir: members are initialised in declaration order, and this one reads
  // dir.path().
  InstallFolders folders = install_folders(dir.path(), "1.0");

  void stage_new() {
    write_file(folders.staging / "new.txt", "new");
    // A file in a subfolder, so that the swap has to carry a whole tree and not just top-level
    // files.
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

// One row per failing step: the exact error text, and whether the old version must then be found
// in the version folder or in the backup.
struct FaultCase {
  FaultyFs::Op op;
  std::string error;
  bool version_is_old;    // else absent
  bool backup_holds_old;  // else absent (or partly removed, see below)
};

TEST_F(SwapFixture, EachFailedStepLeavesTheOutcomeOfTheTable) {
  const FaultCase cases[] = {
      {FaultyFs::Op::RemoveBackup,
       "Alte Sicherung konnte nicht entfernt werden: " + std::string(FaultyFs::kDenied), true, false},
      {FaultyFs::Op::MoveAside,
       "Vorherige Installation konnte nicht ersetzt werden: " + std::string(FaultyFs::kBusy), true, false},
      {FaultyFs::Op::Activate, "Installation konnte nicht aktiviert werden: " + std::string(FaultyFs::kBusy),
       true, false},
      {FaultyFs::Op::ActivateAndPutBack,
       "Installation konnte nicht aktiviert werden: " + std::string(FaultyFs::kBusy), false, true},
  };
  for (const auto& c : cases) {
    // All rows share one fixture, and the last one ends with the old version in the backup, so
    // each row starts from an empty tree.
    fs::remove_all(dir.path());
    install_old();
    stage_new();
    // Two files let the removal stop halfway: afterwards old-a.txt is gone and old-b.txt is still
    // there.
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
      // Both the activation and the move back failed here, so the backup holds the one copy of the
      // old version.
      EXPECT_FALSE(exists(folders.version)) << c.error;
    }
    if (c.op == FaultyFs::Op::RemoveBackup) {
      EXPECT_FALSE(exists(folders.backup / "old-a.txt"));
      EXPECT_TRUE(exists(folders.backup / "old-b.txt"));
    } else if (c.backup_holds_old) {
      EXPECT_EQ(read_file(folders.backup / "old.txt"), "old");
    } else {
      // After a plain Activate failure the old version has been moved back, which leaves no backup
      // behind.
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

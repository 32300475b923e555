#include "games/interrupted_swap.hpp"

#include <gtest/gtest.h>

#include "api/platform_id.hpp"
#include "games/staging_lock.hpp"
#include "games/swap.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

struct InterruptedSwapTest : ::testing::Test {
  testing::TempDir dir;

  app::InstalledVersion record(const std::string& name, fs::path path) const {
    return {"http://server", 1, api::platform_id(), "slug-" + name, name, std::move(path)};
  }
  // Killed between the renames: the version waits only in the backup, the new download in staging.
  InstallFolders interrupted(const std::string& folder) {
    const InstallFolders f = install_folders(dir.path(), folder);
    write_file(f.backup / "game.exe", "installed " + folder);
    write_file(f.staging / "game.exe", "new " + folder);
    return f;
  }
};

TEST_F(InterruptedSwapTest, PutsTheInstalledVersionBackFromItsBackup) {
  const auto restored = interrupted("1.0");
  const auto trailing = interrupted("2.0");
  restore_interrupted_swaps({record("1.0", restored.version), record("2.0/", trailing.version)});
  for (const auto& f : {restored, trailing}) {
    EXPECT_EQ(read_file(f.version / "game.exe"), "installed " + f.version.filename().string());
    EXPECT_FALSE(fs::exists(f.backup));
    // The unrecorded download stays for the next installation of the folder to clear.
    EXPECT_TRUE(fs::exists(f.staging / "game.exe"));
  }
}

TEST_F(InterruptedSwapTest, LeavesAloneWhatIsNoInterruptedSwapOfThatRecord) {
  const auto present = interrupted("present");
  write_file(present.version / "game.exe", "in place");
  const auto renamed = interrupted("renamed");
  const auto relative = interrupted("relative");
  const auto running = interrupted("running");
  auto installing = StagingLock::for_install(running);
  ASSERT_TRUE(installing && *installing);

  restore_interrupted_swaps({
      record("present", present.version),  // a backup beside an installed version is a leftover
      record("1.0", renamed.version),      // the folder is not named after the version
      record("relative", fs::relative(relative.version)),  // not where an installation puts a version
      record("running", running.version),                  // an installation is in the middle of its swap
  });
  EXPECT_EQ(read_file(present.version / "game.exe"), "in place");
  EXPECT_TRUE(fs::exists(present.backup));
  for (const auto& f : {renamed, relative, running}) {
    EXPECT_FALSE(fs::exists(f.version)) << f.version;
    EXPECT_TRUE(fs::exists(f.backup / "game.exe")) << f.backup;
  }
}

}  // namespace
}  // namespace quorvel::games

#include "games/leftover_staging.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <future>

#include "faulty_fs.hpp"
#include "games/install.hpp"
#include "games/staging_lock.hpp"
#include "games/swap.hpp"
#include "games/interrupted_swap.hpp"
#include "games_fixture.hpp"
#include "support/spawned_process.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Removes with stderr captured; gives what it printed.
std::string remove_leftovers(const fs::path& download_dir, const InstallFs& files = real_install_fs()) {
  ::testing::internal::CaptureStderr();
  remove_leftover_staging(download_dir, files);
  return ::testing::internal::GetCapturedStderr();
}

struct LeftoverStagingTest : ::testing::Test {
  testing::TempDir dir;
  fs::path downloads() const { return dir / "games"; }
  fs::path staging(const std::string& entry) const { return downloads() / ".staging" / entry; }
};

TEST_F(LeftoverStagingTest, RemovesWhatNoInstallationHoldsAndNoVersionNeeds) {
  write_file(staging("1.0/bin/game.exe"), "partial");  // a download cut off by a kill
  write_file(downloads() / "2.0/game.exe", "2.0 in place");
  write_file(staging("2.0.old/game.exe"), "2.0 before");     // its version is in place again
  write_file(staging("3.0.old/game.exe"), "3.0 only copy");  // its version folder is missing
  write_file(staging("4.0.OLD/game.exe"), "staged by a name no version may have now");
  write_file(staging("stray.txt"), "a file");
  write_file(dir / "outside/keep.txt", "not ours");
  fs::create_directory_symlink(dir / "outside", staging("link"));
  // An installation into "held" is running: its download and its backup are its own.
  write_file(staging("held/game.exe"), "arriving");
  write_file(downloads() / "held/game.exe", "held in place");
  write_file(staging("held.old/game.exe"), "held before");
  write_file(downloads() / "1.0/game.exe", "1.0 in place");
  const auto running = StagingLock::for_install(install_folders(downloads(), "held"));
  ASSERT_TRUE(running && *running);

  EXPECT_EQ(remove_leftovers(downloads()), "");
  EXPECT_EQ(names_in(downloads() / ".staging"), (std::vector<std::string>{"3.0.old", "held", "held.old"}));
  EXPECT_EQ(listing(downloads() / ".staging"),
            "3.0.old/game.exe=3.0 only copy;held/game.exe=arriving;held.old/game.exe=held before;");
  // Nothing outside: the versions in place and what the link led to.
  EXPECT_EQ(listing(downloads()),
            ".staging/3.0.old/game.exe=3.0 only copy;.staging/held/game.exe=arriving;"
            ".staging/held.old/game.exe=held before;1.0/game.exe=1.0 in place;2.0/game.exe=2.0 in place;"
            "held/game.exe=held in place;");
  EXPECT_EQ(read_file(dir / "outside/keep.txt"), "not ours");
}

TEST_F(LeftoverStagingTest, LeavesAStagingLinkAndAMissingStagingAlone) {
  EXPECT_EQ(remove_leftovers(downloads()), "");  // no download folder at all
  fs::create_directories(downloads());
  EXPECT_EQ(remove_leftovers(downloads()), "");  // nothing staged yet
  write_file(dir / "elsewhere/1.0/game.exe", "not ours");
  fs::create_directory_symlink(dir / "elsewhere", downloads() / ".staging");
  EXPECT_EQ(remove_leftovers(downloads()), "");
  EXPECT_EQ(read_file(dir / "elsewhere/1.0/game.exe"), "not ours");
}

TEST_F(LeftoverStagingTest, AFailedRemovalWarnsOnceAndTheOthersGo) {
  write_file(staging("1.0/a.txt"), "a");
  write_file(staging("1.0/b.txt"), "b");
  write_file(staging("2.0/a.txt"), "a");
  const FaultyFs failing(FaultyFs::Op::RemoveStaging, install_folders(downloads(), "1.0"));
  EXPECT_EQ(remove_leftovers(downloads(), failing),
            "Warnung: Rest einer abgebrochenen Installation " + staging("1.0").string() +
                " konnte nicht entfernt werden: " + std::string(FaultyFs::kDenied) + "\n");
  EXPECT_EQ(names_in(downloads() / ".staging"), std::vector<std::string>{"1.0"});
  // The lock taken for the removal ends with it.
  const auto after = StagingLock::for_install(install_folders(downloads(), "1.0"));
  EXPECT_TRUE(after && *after);
}

// A user who may write the download folder (a shared games folder) swaps ".staging", or a
// folder inside it, for a link to another user's home while the sweep works: its entries
// share names with what the sweep removes.
class SwappingFs : public InstallFs {
 public:
  SwappingFs(fs::path downloads, fs::path victim, fs::path swapped)
      : downloads_(std::move(downloads)), victim_(std::move(victim)), swapped_(std::move(swapped)) {}
  std::expected<void, std::string> remove_all(const platform::TreeRemoval& removal) const override {
    platform::TreeRemoval watched = removal;
    watched.hook = [this](const fs::path&) { swap(); };
    swap();  // after the listing, before the first removal
    return InstallFs::remove_all(watched);
  }
  mutable bool done = false;

 private:
  void swap() const {
    if (done || !fs::exists(downloads_ / swapped_)) return;
    done = true;
    fs::rename(downloads_ / swapped_, downloads_ / "aside");
    fs::create_directory_symlink(victim_, downloads_ / swapped_);
  }
  fs::path downloads_, victim_, swapped_;
};

TEST_F(LeftoverStagingTest, AStagingFolderSwappedForALinkDuringTheSweepLeadsNowhereElse) {
  for (const fs::path swapped : {".staging", ".staging/Documents/inner"}) {
    fs::remove_all(dir.path());
    fs::create_directories(dir.path());
    const fs::path victim = dir / "victim";
    write_file(victim / "Documents/letter.txt", "the victim's");
    write_file(victim / ".ssh/id_ed25519", "the victim's key");
    write_file(victim / "inner/a", "the victim's");
    write_file(staging("Documents/inner/a"), "left by a kill");
    write_file(staging(".ssh/x"), "left by a kill");
    const SwappingFs swapping(downloads(), victim, swapped);
    remove_leftovers(downloads(), swapping);
    EXPECT_TRUE(swapping.done) << swapped;
    EXPECT_EQ(listing(victim),
              ".ssh/id_ed25519=the victim's key;Documents/letter.txt=the victim's;inner/a=the victim's;")
        << swapped;
  }
}

// Another launcher's installation: a process of its own holds the staging folder's lock, as
// any launcher's installation does, whatever its configuration folder or user.
class OtherProcessLock {
 public:
  // One process that holds the lock itself, so a kill frees it (flock(1) would leave its
  // command holding it).
  explicit OtherProcessLock(const fs::path& folder)
      : process_({"sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec sleep 600", folder.string()}) {
    const InstallFolders folders = install_folders(folder.parent_path().parent_path(), folder.filename());
    for (int i = 0; i < 2000 && StagingLock::for_tidying(folders); ++i) usleep(5'000);
  }
  // As a kill ends a launcher: the lock frees itself.
  void end() { process_.end(); }

 private:
  testing::SpawnedProcess process_;
};

TEST_F(LeftoverStagingTest, WhatAnotherProcessesInstallationHoldsStaysUntilItEnds) {
  // In the middle of its swap: the version moved aside, the new download not yet in place.
  write_file(staging("1.0/game.exe"), "arriving");
  write_file(staging("1.0.old/game.exe"), "installed");
  const InstallFolders folders = install_folders(downloads(), "1.0");
  const app::InstalledVersion record{"http://server", 1, "linux-x86_64", "s", "1.0", folders.version};
  OtherProcessLock other(folders.staging);
  ASSERT_FALSE(StagingLock::for_tidying(folders));

  recover_interrupted_installs({record}, downloads());
  EXPECT_EQ(listing(downloads()), ".staging/1.0/game.exe=arriving;.staging/1.0.old/game.exe=installed;");
  const auto second = StagingLock::for_install(folders);
  ASSERT_TRUE(second);
  EXPECT_FALSE(*second);  // a second installation into the same folder is refused

  other.end();
  recover_interrupted_installs({record}, downloads());
  EXPECT_EQ(listing(downloads()), "1.0/game.exe=installed;");
}

struct RunningInstallTest : GamesFixture {};

TEST_F(RunningInstallTest, ARunningInstallationKeepsItsDownload) {
  serve_version("g-1.0", {{"a.txt", "a"}, {"b.txt", "b"}});
  std::promise<void> requested, release;
  auto released = release.get_future().share();
  on_file([&, released](const httplib::Request& req, httplib::Response&) {
    if (req.get_param_value("path") != "b.txt") return false;
    requested.set_value();
    released.wait();
    return false;
  });
  start();
  auto installing = std::async(std::launch::async,
                               [&] { return run(install_version(state(), 7, "g-1.0", "1.0", nullptr)); });
  requested.get_future().wait();
  const fs::path staged = downloads() / ".staging/1.0";
  wait_for_file_size(staged / "a.txt", 1);

  EXPECT_EQ(remove_leftovers(downloads()), "");
  EXPECT_EQ(read_file(staged / "a.txt"), "a");
  release.set_value();
  EXPECT_EQ(installing.get(), (std::expected<void, std::string>{}));
  EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "a");
  EXPECT_EQ(read_file(downloads() / "1.0/b.txt"), "b");
}

}  // namespace
}  // namespace quorvel::games

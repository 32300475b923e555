// An installation whose staging folder someone takes away meanwhile (another launcher, a
// cleaning tool, the player) is refused: nothing is moved in, nothing recorded, and the
// previous version stays whole.
#include <gtest/gtest.h>

#include "games/install.hpp"
#include "games/swap.hpp"
#include "games/texts.hpp"
#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

// c.txt stands last in the manifest, and the first test below relies on that to act while the
// final file is requested.
const Files kNew = {{"a.txt", "new-a"}, {"b.txt", "new-b"}, {"c.txt", "new-c"}};

// The installed version and the new one have different names, so their folders are separate and a
// refused installation has no reason to touch the old one.
struct StagingTakenTest : GamesFixture {
  InstallFolders previous, next;

  // The old version is recorded in memory only. As config.json is never written here, its mere
  // existence after a refusal would show that something was saved.
  void SetUp() override {
    serve_version("g-1.1", kNew);
    start();
    previous = install_folders(downloads(), "1.0");
    next = install_folders(downloads(), "1.1");
    write_file(previous.version / "game.exe", "1.0");
    set_installs({record(7, "g-1.0", "1.0", previous.version)});
  }
  void set_installs(std::vector<app::InstalledVersion> installs) {
    run([](app::AppState& s, std::vector<app::InstalledVersion> i) -> boost::asio::awaitable<void> {
      auto held = co_await s.config->lock();
      held->installs = std::move(i);
    }(state(), std::move(installs)));
  }
  std::vector<app::InstalledVersion> installs() {
    return run([](app::AppState& s) -> boost::asio::awaitable<std::vector<app::InstalledVersion>> {
      auto held = co_await s.config->lock();
      co_return held->installs;
    }(state()));
  }
  std::expected<void, std::string> install(const InstallFs& files = real_install_fs()) {
    return run(install_version(state(), 7, "g-1.1", "1.1", nullptr, files));
  }
  // Checks each place a refused installation could have changed: the records in memory,
  // config.json, the old version's files and the new version's folder.
  void expect_refused_and_nothing_changed(const std::expected<void, std::string>& got,
                                          const std::string& error, const std::string& what) {
    EXPECT_EQ(got, std::unexpected(error)) << what;
    EXPECT_EQ(installs(), std::vector{record(7, "g-1.0", "1.0", previous.version)}) << what;
    EXPECT_FALSE(fs::exists(config_json())) << what;
    EXPECT_EQ(listing(previous.version), "game.exe=1.0;") << what;
    EXPECT_FALSE(fs::exists(next.version)) << what;
  }
};

// Taken while the last file is on its way: the old launcher's download made the folder again
// and moved in the one file it held.
TEST_F(StagingTakenTest, TakenBeforeTheLastFileIsNeverMadeAgain) {
  // Removes the folder before the answer is sent, then returns false so that the fixture still
  // serves the true bytes. The request therefore succeeds, and only the missing folder can make
  // the installation fail.
  on_file([this](const httplib::Request& req, httplib::Response&) {
    if (req.get_param_value("path") == "c.txt") fs::remove_all(next.staging);
    return false;
  });
  expect_refused_and_nothing_changed(install(),
                                     std::string(kSaveFailed) + "No such file or directory (os error 2)",
                                     "taken before the last file");
}

// Changes the staging folder after every file reached the disk, just before the swap.
class ChangingFs : public InstallFs {
 public:
  explicit ChangingFs(std::function<void(const fs::path&)> change) : change_(std::move(change)) {}
  // The real flush runs first and its result is passed on unchanged, so the installation carries
  // on as if nothing had happened and has to notice the change by itself.
  std::expected<void, std::string> sync_file_system(const fs::path& folder) const override {
    auto synced = InstallFs::sync_file_system(folder);
    change_(folder);
    return synced;
  }

 private:
  std::function<void(const fs::path&)> change_;
};

TEST_F(StagingTakenTest, ChangedAfterTheLastFileNothingIsMovedIn) {
  const auto copy_of = [](const fs::path& from, const fs::path& to) {
    fs::copy(from, to, fs::copy_options::recursive);
  };
  const struct {
    const char* what;
    std::function<void(const fs::path&)> change;
    std::string error;
  } cases[] = {
      {"the folder removed", [](const fs::path& s) { fs::remove_all(s); }, std::string(kStagingReplaced)},
      {"the folder replaced by a copy of it",
       [&](const fs::path& s) {
         // The copy has the same path, names and bytes but is another directory, so comparing
         // contents would not notice it. The original has to go first, since a rename cannot
         // replace a folder that still has files in it.
         copy_of(s, s.string() + ".copy");
         fs::remove_all(s);
         fs::rename(s.string() + ".copy", s);
       },
       std::string(kStagingReplaced)},
      {"one file removed", [](const fs::path& s) { fs::remove(s / "b.txt"); },
       staged_file_replaced_text("b.txt")},
      {"one file replaced by a copy",
       [](const fs::path& s) {
         // Renaming over c.txt replaces it in one step with a different file of equal content.
         fs::copy_file(s / "c.txt", s / "c.copy");
         fs::rename(s / "c.copy", s / "c.txt");
       },
       staged_file_replaced_text("c.txt")},
      {"one file replaced by a link",
       [](const fs::path& s) {
         // Opening a.txt still leads to the original file through the link, so a check that
         // follows links would find nothing wrong. The entry itself must be looked at.
         fs::rename(s / "a.txt", s / "a.real");
         fs::create_symlink("a.real", s / "a.txt");
       },
       staged_file_replaced_text("a.txt")},
  };
  for (const auto& c : cases) {
    const ChangingFs changing(c.change);
    expect_refused_and_nothing_changed(install(changing), c.error, c.what);
    // Clears whatever the refused attempt left, such as a.real or the link, so that the next case
    // starts without it.
    fs::remove_all(next.staging);
  }
  // Untouched, the same installation goes through.
  ASSERT_EQ(install(), (std::expected<void, std::string>{}));
  // The exact listing also shows that no extra file from the earlier cases was moved in.
  EXPECT_EQ(listing(next.version), "a.txt=new-a;b.txt=new-b;c.txt=new-c;");
}

}  // namespace
}  // namespace quorvel::games

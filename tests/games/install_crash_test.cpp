// An installation killed at any point leaves the previous version in place or in a state
// the next start restores, config.json always readable, and nothing under .staging once the
// next start has tidied.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>

#include "games/install.hpp"
#include "games/interrupted_swap.hpp"
#include "games/manifest.hpp"
#include "games/swap.hpp"
#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Dies the moment the installed version has been moved aside.
class DieAfterMovingAside : public InstallFs {
 public:
  explicit DieAfterMovingAside(InstallFolders folders) : folders_(std::move(folders)) {}
  std::expected<void, std::string> rename(const fs::path& from, const fs::path& to) const override {
    auto done = InstallFs::rename(from, to);
    if (done && from == folders_.version && to == folders_.backup) ::raise(SIGKILL);
    return done;
  }

 private:
  InstallFolders folders_;
};

enum class KillPoint { DuringADownload, BetweenFiles, AfterMovingAside };

struct InstallCrashTest : GamesFixture, ::testing::WithParamInterface<KillPoint> {
  std::atomic<pid_t> child{0};
  const std::string big = std::string(2'000'000, 'n');

  InstallFolders folders() { return install_folders(downloads(), "1.0"); }

  // Runs the installation of g-new in a child process of its own, which the server or the
  // file-system seam kills; gives the child's end.
  int install_in_child(KillPoint point) {
    const app::AppConfig stored = *app::parse_app_config(read_file(config_json()));
    const pid_t pid = ::fork();
    if (pid == 0) {
      runtime::Runtime rt(2, 2);
      auto client = std::make_shared<api::ApiClient>(api::create_api_client(base_url()));
      auto st = app::make_app_state(base_url(), config_json(), std::move(client), downloads(), stored);
      DieAfterMovingAside dying(folders());
      const InstallFs& files = point == KillPoint::AfterMovingAside ? dying : real_install_fs();
      rt.block_on(install_version(st, 7, "g-new", "1.0", nullptr, files));
      ::_exit(0);
    }
    child = pid;
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
  }

  void expect_config_names(const std::string& slug) {
    auto parsed = app::parse_app_config(read_file(config_json()));
    ASSERT_TRUE(parsed.has_value()) << parsed.error().text();
    ASSERT_EQ(parsed->installs.size(), 1u);
    EXPECT_EQ(parsed->installs[0].version_slug, slug);
  }
};

TEST_P(InstallCrashTest, PreviousVersionSurvivesOrIsRestoredAndConfigStaysReadable) {
  const KillPoint point = GetParam();
  serve_version("g-old", {{"a.txt", "old-a"}, {"b.bin", "old-b"}, {"c.txt", "old-c"}});
  serve_version("g-new", {{"a.txt", "new-a"}, {"b.bin", big}, {"c.txt", "new-c"}});
  serve_manifest("g-broken", R"([{"fileName":"a.txt","hash":"00","size":1}])");
  std::atomic<bool> armed{false};
  on_file([&](const httplib::Request& req, httplib::Response& res) {
    if (!armed || req.matches[1] != "g-new") return false;
    const std::string path = req.get_param_value("path");
    if (point == KillPoint::DuringADownload && path == "b.bin") {
      res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
        sink.write(big.data(), big.size() / 2);
        wait_for_file_size(fs::path(downloads() / ".staging/1.0/b.bin"), big.size() / 2);
        ::kill(child, SIGKILL);
        return false;
      });
      return true;
    }
    if (point == KillPoint::BetweenFiles && path == "c.txt") {
      ::kill(child, SIGKILL);
      res.status = 503;
      return true;
    }
    return false;
  });
  start();
  ASSERT_TRUE(run(install_version(state(), 7, "g-old", "1.0", nullptr)));
  const auto f = folders();

  armed = true;
  const int status = install_in_child(point);
  armed = false;
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child ended with " << status;

  expect_config_names("g-old");
  if (point == KillPoint::AfterMovingAside) {
    EXPECT_FALSE(fs::exists(f.version));
    EXPECT_EQ(read_file(f.backup / "a.txt"), "old-a");
  }

  // The next start puts the swap back and gives the partial download's space back.
  EXPECT_FALSE(fs::is_empty(f.staging_root));
  recover_interrupted_installs(app::parse_app_config(read_file(config_json()))->installs, downloads());
  EXPECT_TRUE(fs::is_empty(f.staging_root));

  // The library then finds the old version whole and recorded.
  const auto listed = run(api_get_installed_versions(state()));
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].version_slug, "g-old");
  EXPECT_EQ(read_file(f.version / "a.txt"), "old-a");
  EXPECT_EQ(read_file(f.version / "b.bin"), "old-b");
  EXPECT_FALSE(fs::exists(f.backup));

  // An installation that fails on its first file leaves the old version as it is.
  ASSERT_FALSE(run(install_version(state(), 7, "g-broken", "1.0", nullptr)));
  EXPECT_EQ(read_file(f.version / "c.txt"), "old-c");
  EXPECT_FALSE(fs::exists(f.backup));
  expect_config_names("g-old");

  // And the next good one replaces it and clears every leftover.
  ASSERT_TRUE(run(install_version(state(), 7, "g-new", "1.0", nullptr)));
  EXPECT_EQ(read_file(f.version / "b.bin"), big);
  EXPECT_FALSE(fs::exists(f.staging));
  EXPECT_FALSE(fs::exists(f.backup));
  expect_config_names("g-new");
}

INSTANTIATE_TEST_SUITE_P(KillPoints, InstallCrashTest,
                         ::testing::Values(KillPoint::DuringADownload, KillPoint::BetweenFiles,
                                           KillPoint::AfterMovingAside));

}  // namespace
}  // namespace quorvel::games

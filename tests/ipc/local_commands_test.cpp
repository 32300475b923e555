/*
 * Sends the local commands through a real dispatcher and compares the answers with what is left in
 * memory and on disk. A call blocks until its one answer arrives: JSON text on success, an error
 * text otherwise. The download folder is held in three places, the state's own path, the
 * configuration in memory and the saved file. Separate helpers read each of them, so a test can
 * tell which ones changed.
 */
#include "app/local_commands.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include "app/app_config.hpp"
#include "app/download_dir.hpp"
#include "api/platform_id.hpp"
#include "ipc/local_rows.hpp"
#include "games/command_rows.hpp"
#include "ipc_harness.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::ipc {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

class LocalCommandsTest : public ::testing::Test, public IpcHarness {
 protected:
  explicit LocalCommandsTest(std::string base = "https://api.example.test") : IpcHarness(std::move(base)) {}

  Dispatcher dispatcher = make_dispatcher(local_command_rows());

  Answer set_dir(const std::string& path) {
    return call(dispatcher, "api_set_download_dir", {{"path", path}});
  }
  // The state goes in as a parameter because a coroutine lambda's captures live in the closure,
  // not in the coroutine frame. The path is copied out while the lock is held.
  fs::path current_dir() {
    return run([](app::AppState& s) -> boost::asio::awaitable<fs::path> {
      co_return *co_await s.download_dir->lock();
    }(state()));
  }
  std::optional<fs::path> config_dir_in_memory() {
    return run([](app::AppState& s) -> boost::asio::awaitable<std::optional<fs::path>> {
      co_return (*co_await s.config->lock()).download_dir;
    }(state()));
  }
  // Gives nullopt both for a file that does not parse and for one that names no folder.
  std::optional<fs::path> stored_dir() {
    auto config = app::parse_app_config(testing::read_file(config_json()));
    return config ? config->download_dir : std::nullopt;
  }
};

TEST(WebsiteUrlTest, TrailingSlashesAreRemoved) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://api.example.test//", "\"https://api.example.test\""},
      {"https://api.example.test/v1/", "\"https://api.example.test/v1\""},
      {"https://api.example.test", "\"https://api.example.test\""},
      {"/", "\"\""},
      {"", "\"\""},
      {"https://a//b/", "\"https://a//b\""},
  };
  for (const auto& [base, answer] : cases) {
    IpcHarness harness(base);
    Dispatcher d = harness.make_dispatcher(local_command_rows());
    EXPECT_EQ(*harness.call(d, "app_website_url"), answer) << base;
  }
}

// The flag is worked out anew at each call from the running games map: one entry turns it on,
// erasing that entry turns it off.
TEST_F(LocalCommandsTest, UpdateContextReportsKindAndRunningGames) {
  EXPECT_EQ(*call(dispatcher, "app_update_context"), R"({"installKind":"other","gameRunning":false})");
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    (*co_await s.running_games->lock())[7] = 70;
  }(state()));
  EXPECT_EQ(*call(dispatcher, "app_update_context"), R"({"installKind":"other","gameRunning":true})");
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    (*co_await s.running_games->lock()).erase(7);
  }(state()));
  EXPECT_EQ(*call(dispatcher, "app_update_context"), R"({"installKind":"other","gameRunning":false})");
}

// Length and prefix must fit before the ending counts: DEBX is one character too long, DE one too
// short, and a wrong first letter spoils an otherwise good DEB. Endings without a kind of their
// own, such as RPM or MSI, give "other".
TEST(InstallKindTest, TheMarkersLastThreeCharactersNameTheKind) {
  const std::pair<const char*, const char*> cases[] = {{"QUORVEL_PACKAGE_KIND_IS_NSS", "nsis"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_DEB", "deb"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_APP", "appimage"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_RPM", "other"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_MSI", "other"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_UNK", "other"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_DEBX", "other"},
                                                       {"QUORVEL_PACKAGE_KIND_IS_DE", "other"},
                                                       {"XUORVEL_PACKAGE_KIND_IS_DEB", "other"},
                                                       {"", "other"},
                                                       {"deb", "other"}};
  for (const auto& [marker, kind] : cases) EXPECT_EQ(app::install_kind_from_marker(marker), kind) << marker;
  // This test build carries the default marker.
  EXPECT_EQ(app::package_kind_marker(), "QUORVEL_PACKAGE_KIND_IS_UNK");
}

TEST_F(LocalCommandsTest, SetDownloadDirStoresTheCanonicalFormAndSavesIt) {
  fs::create_directories(root() / "real");
  fs::create_symlink(root() / "real", root() / "link");
  ASSERT_EQ(*set_dir((root() / "link/./games/").string()), "null");
  // fs::canonical throws for a missing path, so this has to follow set_dir, which creates
  // real/games.
  const fs::path canonical = fs::canonical(root() / "real/games");
  EXPECT_EQ(current_dir(), canonical);
  EXPECT_EQ(stored_dir(), canonical);
  EXPECT_EQ(*call(dispatcher, "api_get_download_dir"), json(canonical.string()).dump());
}

TEST_F(LocalCommandsTest, RelativePathBecomesAbsolute) {
  // The working directory belongs to the whole process, so it is put back before the first ASSERT
  // can leave the test. set_dir waits for the answer, so the command runs while root() is still
  // current.
  const fs::path before = fs::current_path();
  fs::current_path(root());
  auto answer = set_dir("relative/games");
  fs::current_path(before);
  ASSERT_EQ(*answer, "null");
  EXPECT_EQ(current_dir(), fs::canonical(root() / "relative/games"));
  EXPECT_EQ(*call(dispatcher, "api_get_download_dir"),
            json(fs::canonical(root() / "relative/games").string()).dump());
}

TEST_F(LocalCommandsTest, RefusedFoldersAreNeitherCreatedNorStored) {
  env().set("ProgramFiles", (root() / "Programme").string());
  const fs::path original = current_dir();
  const std::string refusal = std::string(app::kInvalidDownloadDir);
  fs::create_directories(root() / "Programme");
  fs::create_symlink(root() / "Programme", root() / "sneaky");
  // Comparing the text as given would let the last two through, since neither begins with the path
  // of a forbidden folder. The dots and the link have to be resolved first.
  const std::vector<fs::path> refused = {
      "",
      "/",
      "/usr/local/share/quorvel-games",
      root() / "Programme/Quorvel",
      root() / "tmp/games",          // inside the temporary folder (TMPDIR)
      root() / "data/../tmp/games",  // the same, spelled around it
      root() / "sneaky/games",       // a link into a protected folder
  };
  for (const fs::path& path : refused) {
    auto answer = set_dir(path.string());
    ASSERT_FALSE(answer.has_value()) << path;
    EXPECT_EQ(answer.error(), refusal) << path;
  }
  // The check comes before any creation or save, so a refusal leaves no folder, no changed state
  // and no configuration file.
  EXPECT_FALSE(fs::exists("/usr/local/share/quorvel-games"));
  EXPECT_FALSE(fs::exists(root() / "Programme/Quorvel"));
  EXPECT_FALSE(fs::exists(root() / "tmp/games"));
  EXPECT_EQ(current_dir(), original);
  EXPECT_FALSE(fs::exists(config_json()));
}

TEST_F(LocalCommandsTest, CreationFailureNamesTheCause) {
  // A folder cannot be made below a regular file, so the system reports ENOTDIR, and its text
  // follows the fixed German prefix.
  testing::write_file(root() / "plain-file", "x");
  auto answer = set_dir((root() / "plain-file/games").string());
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error(),
            "Download-Verzeichnis konnte nicht erstellt werden: " + platform::os_error_text(ENOTDIR));
  EXPECT_EQ(current_dir(), default_games());
}

TEST_F(LocalCommandsTest, FailedSaveKeepsTheNewFolderInMemory) {
  // A file where the configuration's folder should be: the save fails, the folder is in use.
  fs::create_directories(root() / "config");
  testing::write_file(root() / "config/quorvelclient", "not a folder");
  // The folder is created and put in memory before the save, and a failed save does not undo this.
  // An error answer therefore does not mean that the old folder is still in use.
  auto answer = set_dir((root() / "games2").string());
  ASSERT_FALSE(answer.has_value());
  EXPECT_TRUE(answer.error().starts_with("Konfiguration")) << answer.error();
  EXPECT_EQ(current_dir(), fs::canonical(root() / "games2"));
  EXPECT_EQ(config_dir_in_memory(), fs::canonical(root() / "games2"));
}

TEST_F(LocalCommandsTest, DownloadDirTextReplacesInvalidUtf8) {
  // C3 BC is a whole character and stays. FF can never occur in UTF-8 and becomes one U+FFFD; E2
  // 82 is a three-byte character cut short and also becomes one, not one per byte.
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    *co_await s.download_dir->lock() = fs::path("/games/\xC3\xBC-\xFF-\xE2\x82");
  }(state()));
  EXPECT_EQ(*call(dispatcher, "api_get_download_dir"), "\"/games/\xC3\xBC-\xEF\xBF\xBD-\xEF\xBF\xBD\"");
}

TEST_F(LocalCommandsTest, InstalledVersionsRowAnswersThoseOfThisServerAndPlatform) {
  fs::create_directories(root() / "g/one");
  fs::create_directories(root() / "g/two");
  testing::write_file(root() / "g/file", "x");
  const std::string server = state().api_base_url;
  const std::string platform = api::platform_id();
  auto version = [](const std::string& server, int64_t id, const std::string& platform,
                    const fs::path& path) {
    return app::InstalledVersion{server, id, platform, "s" + std::to_string(id), "n" + std::to_string(id),
                                 path};
  };
  // Only 2 and 1 pass, in stored order rather than by number. 3 differs from the server by one
  // slash, so addresses are compared exactly; 4 is for another platform, 5 has no folder and 6
  // points to a plain file.
  std::vector<app::InstalledVersion> installs = {
      version(server, 2, platform, root() / "g/two"),
      version(server + "/", 3, platform, root() / "g/one"),
      version(server, 4, "windows-x86_64", root() / "g/one"),
      version(server, 5, platform, root() / "g/missing"),
      version(server, 6, platform, root() / "g/file"),
      version(server, 1, platform, root() / "g/one"),
  };
  run([](app::AppState& s, std::vector<app::InstalledVersion> v) -> boost::asio::awaitable<void> {
    (*co_await s.config->lock()).installs = std::move(v);
  }(state(), std::move(installs)));
  // This command is among the games rows, so a second dispatcher over the same state answers it.
  Dispatcher games = make_dispatcher(games::games_command_rows());
  auto answer = call(games, "api_get_installed_versions");
  ASSERT_TRUE(answer.has_value());
  auto list = json::parse(*answer);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["gameId"], 2);
  EXPECT_EQ(list[1]["gameId"], 1);
}

}  // namespace
}  // namespace quorvel::ipc

/*
 * Starts the app's configuration loading against a folder tree on disk and compares the returned
 * state, the collected warnings and the exact bytes of the configuration file. Each `StartupTest`
 * case first puts the file or folder into a certain condition, then calls `start()`, and reads the
 * disk afterwards, so the order of these steps matters. Two smaller suites check the server
 * address taken from the environment and the thread that runs the app's work.
 */
#include "app/startup.hpp"

#include <gtest/gtest.h>

#include "app/context_thread.hpp"
#include "app_fixture.hpp"
#include "build_settings.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

class StartupTest : public ::testing::Test, public AppFixture {
 protected:
  struct Started {
    StartupState state;
    std::vector<std::string> warnings;
  };
  // The callback gets a `string_view`; `emplace_back` makes an owned string of it, so the warnings
  // stay readable after loading has ended.
  Started start() {
    Started out;
    out.state = run(load_startup_state([&](std::string_view w) { out.warnings.emplace_back(w); }));
    return out;
  }
};

TEST_F(StartupTest, FirstStartWritesTheSettledConfiguration) {
  auto started = start();
  EXPECT_TRUE(started.warnings.empty());
  EXPECT_EQ(started.state.config_path, config_json());
  // `fs::canonical` throws for a missing path, so this also needs the folder to exist after the
  // start.
  EXPECT_EQ(started.state.download_dir, fs::canonical(default_games()));
  EXPECT_EQ(read_file(config_json()),
            "{\n  \"download_dir\": \"" + started.state.download_dir.string() + "\",\n  \"installs\": []\n}");
}

TEST_F(StartupTest, UnchangedDirectoryWritesNothing) {
  start();
  // A stored spelling with other separators still names the same folder.
  auto games = fs::canonical(default_games()).string();
  write_file(config_json(), "{\"download_dir\": \"" + games + "//\", \"installs\": []}");
  const auto before = fs::last_write_time(config_json());
  // The one-line JSON above differs from the indented form a save produces, so a rewrite shows in
  // the bytes even if the timestamp is too coarse.
  const auto bytes = read_file(config_json());
  auto second = start();
  EXPECT_TRUE(second.warnings.empty());
  EXPECT_EQ(fs::last_write_time(config_json()), before);
  EXPECT_EQ(read_file(config_json()), bytes);
}

TEST_F(StartupTest, BrokenConfigurationIsKeptAsBackupAndReplaced) {
  fs::create_directories(config_json().parent_path());
  // The text has a wrong type and is also cut off. The number is reached first, so the type error
  // is what gets reported.
  write_file(config_json(), "{\"installs\": [ {\"server\": 1 ");
  write_file(config_json().string() + ".bak", "older backup");
  auto started = start();
  ASSERT_EQ(started.warnings.size(), 1u);
  EXPECT_TRUE(started.warnings[0].starts_with(
      "Warnung: Konfiguration konnte nicht geladen werden: Konfigurationsdatei konnte nicht "
      "gelesen werden: invalid type: integer `1`, expected a string at line 1 column "))
      << started.warnings[0];
  EXPECT_EQ(read_file(config_json().string() + ".bak"), "{\"installs\": [ {\"server\": 1 ");
  EXPECT_EQ(read_file(config_json()),
            "{\n  \"download_dir\": \"" + started.state.download_dir.string() + "\",\n  \"installs\": []\n}");
}

TEST_F(StartupTest, UnwritableConfigurationFolderWarnsAndGoesOn) {
  // A plain file at the folder's path makes creating it fail whatever rights the test runs with.
  write_file(root() / "config/quorvelclient", "a file where the folder belongs");
  auto started = start();
  ASSERT_EQ(started.warnings.size(), 2u);
  EXPECT_TRUE(
      started.warnings[0].starts_with("Warnung: Konfigurationsordner konnte nicht erstellt werden: "));
  EXPECT_TRUE(started.warnings[1].starts_with(
      "Warnung: Konfiguration konnte nicht gespeichert werden: Konfigurationsordner konnte nicht "
      "erstellt werden: "));
  // The failed save must not cost the session its folder: the configuration in memory still
  // carries it.
  EXPECT_EQ(started.state.config.download_dir, started.state.download_dir);
}

TEST_F(StartupTest, StoredFolderInTheTemporaryFolderIsReplacedByTheDefault) {
  fs::create_directories(config_json().parent_path());
  write_file(config_json(), "{\"download_dir\": \"" + (root() / "tmp/games").string() + "\"}");
  auto started = start();
  EXPECT_TRUE(started.warnings.empty());
  EXPECT_EQ(started.state.download_dir, fs::canonical(default_games()));
  EXPECT_NE(read_file(config_json()).find(started.state.download_dir.string()), std::string::npos);
}

TEST(ApiBaseUrl, ComesFromTheEnvironmentUnchanged) {
  testing::ScopedEnv env;
  env.unset("API_BASE_URL");
  EXPECT_EQ(api_base_url_from_env(), build::kDefaultApiBaseUrl);
  // A set but empty variable counts as a value, and neither slashes nor blanks are trimmed.
  for (const char* value : {"http://127.0.0.1:8080/", "", " https://x.example "}) {
    env.set("API_BASE_URL", value);
    EXPECT_EQ(api_base_url_from_env(), value);
  }
  // The byte 0xFF never occurs in valid UTF-8, so the whole value gives way to the default.
  env.set("API_BASE_URL", "https://x.example/\xff");
  EXPECT_EQ(api_base_url_from_env(), build::kDefaultApiBaseUrl);
}

TEST(ContextThread, RunsWithItsOwnLargeStackAndStopsOnAFault) {
  size_t used = 0;
  run_on_context_thread([&] {
    // Deeper than a default 8 MiB main thread could lose, shallower than the context's stack.
    volatile char big[6 * 1024 * 1024];
    big[0] = 1;
    used = sizeof big;
  });
  EXPECT_EQ(used, 6u * 1024 * 1024);
  // The statement runs in a child process, so ending with code 101 leaves the test run alive; the
  // last argument is matched against stderr.
  EXPECT_EXIT(run_on_context_thread([] { throw std::runtime_error("broken build"); }),
              ::testing::ExitedWithCode(101), "Anwendungskontext");
}

}  // namespace
}  // namespace quorvel::app

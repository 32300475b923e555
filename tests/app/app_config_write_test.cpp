/*
 * Checks the JSON text written for a configuration, then the saving, updating and loading of that
 * text as a file. The text tests compare against literal bytes. The file tests take
 * write_app_config's output as their expected content, so they rely on the text tests to show that
 * this output is right. Saving turns the configuration into text, creates the folder, writes a
 * temporary file beside the target and puts it in the target's place; the failure tests stop it at
 * different steps.
 */
#include <gtest/gtest.h>

#include "app/app_config.hpp"
#include "app/app_state.hpp"
#include "app_fixture.hpp"

namespace quorvel::app {
namespace {

using testing::read_file;
using testing::write_file;

// The path contains quotes and a backslash, so each test that writes this record also covers
// escaping.
InstalledVersion sample_install() {
  return {"https://api.example/", 7, "linux-x86_64", "sf-1-1", "1.1", "/data/games/Sternenfall \"1.1\"\\x"};
}

// Fixes the layout: two spaces per level, null for an unset folder, `[]` on one line for an empty
// list and no newline at the end.
TEST(WriteAppConfig, PrettyFormByteForByte) {
  EXPECT_EQ(*write_app_config(AppConfig{}), "{\n  \"download_dir\": null,\n  \"installs\": []\n}");

  // Two records are needed to see the comma between them; the second id is negative to cover the
  // sign.
  AppConfig config{"/home/p/Spiele", {sample_install(), sample_install()}};
  config.installs[1].game_id = -9;
  const std::string record =
      "    {\n"
      "      \"server\": \"https://api.example/\",\n"
      "      \"gameId\": %ID%,\n"
      "      \"platform\": \"linux-x86_64\",\n"
      "      \"versionSlug\": \"sf-1-1\",\n"
      "      \"versionName\": \"1.1\",\n"
      "      \"path\": \"/data/games/Sternenfall \\\"1.1\\\"\\\\x\"\n"
      "    }";
  // Works on a copy, so the template keeps its `%ID%` for the next call; 4 is the length of that
  // mark.
  auto with_id = [&](const std::string& id) {
    std::string r = record;
    r.replace(r.find("%ID%"), 4, id);
    return r;
  };
  EXPECT_EQ(*write_app_config(config), "{\n  \"download_dir\": \"/home/p/Spiele\",\n  \"installs\": [\n" +
                                           with_id("7") + ",\n" + with_id("-9") + "\n  ]\n}");
}

TEST(WriteAppConfig, EscapesControlCharactersAndKeepsEverythingElse) {
  AppConfig config{std::filesystem::path("a\b\t\n\f\r\x01\x1f/ü✓"), {}};
  EXPECT_EQ(*write_app_config(config),
            "{\n  \"download_dir\": \"a\\b\\t\\n\\f\\r\\u0001\\u001f/ü✓\",\n  \"installs\": []\n}");
}

// A byte such as 0xff can stand in a file name on Linux but never in UTF-8. The writer returns an
// error rather than replacing it, since a changed path would point elsewhere.
TEST(WriteAppConfig, RefusesPathsThatAreNotUtf8) {
  AppConfig config{std::filesystem::path("/games/\xff"), {}};
  EXPECT_EQ(write_app_config(config).error(), "path contains invalid UTF-8 characters");
  config.download_dir.reset();
  config.installs.push_back(sample_install());
  // Now the bad byte sits in a record, and the list writer has to notice it without going through
  // write_app_config.
  config.installs[0].path = "/x/\xfe";
  EXPECT_EQ(json_write_installed_versions(config.installs).error(), "path contains invalid UTF-8 characters");
}

// Same keys, order and escapes as in the pretty form, but without any whitespace between the
// tokens.
TEST(JsonWriteInstalledVersions, CompactForm) {
  EXPECT_EQ(*json_write_installed_versions({}), "[]");
  EXPECT_EQ(*json_write_installed_versions({sample_install()}),
            "[{\"server\":\"https://api.example/\",\"gameId\":7,\"platform\":\"linux-x86_64\","
            "\"versionSlug\":\"sf-1-1\",\"versionName\":\"1.1\","
            "\"path\":\"/data/games/Sternenfall \\\"1.1\\\"\\\\x\"}]");
}

class SaveConfigTest : public ::testing::Test, public AppFixture {};

// Neither a nor a/b exists at first, so the first save has to create both levels. The second goes
// over an existing file and must replace its content completely.
TEST_F(SaveConfigTest, CreatesTheFolderAndReplacesTheFileThroughItsTemporarySibling) {
  auto target = root() / "a/b/config.json";
  AppConfig first{"/one", {}};
  ASSERT_TRUE(run(save_config(target, first)));
  EXPECT_EQ(read_file(target), *write_app_config(first));
  AppConfig second{"/two", {sample_install()}};
  ASSERT_TRUE(run(save_config(target, second)));
  EXPECT_EQ(read_file(target), *write_app_config(second));
  // The temporary file has to be gone after a successful save, as it was moved onto the target.
  EXPECT_FALSE(std::filesystem::exists(root() / "a/b/config.json.tmp"));
}

TEST_F(SaveConfigTest, FailuresNameTheStepAndLeaveTheOldFileUntouched) {
  // A file where the parent folder should be.
  write_file(root() / "blocked", "x");
  auto made = run(save_config(root() / "blocked/sub/config.json", AppConfig{}));
  ASSERT_FALSE(made);
  EXPECT_TRUE(made.error().starts_with("Konfigurationsordner konnte nicht erstellt werden: "))
      << made.error();
  EXPECT_TRUE(made.error().ends_with(")")) << made.error();

  // A folder where the temporary file should be.
  auto target = root() / "c/config.json";
  ASSERT_TRUE(run(save_config(target, AppConfig{"/old", {}})));
  // The folder is given a child so that it is not empty and cannot simply be removed or replaced.
  // Opening the temporary file for writing then fails.
  std::filesystem::create_directories(root() / "c/config.json.tmp/x");
  auto written = run(save_config(target, AppConfig{"/new", {}}));
  ASSERT_FALSE(written);
  EXPECT_TRUE(written.error().starts_with("Konfiguration konnte nicht gespeichert werden: "))
      << written.error();
  EXPECT_NE(written.error().find("(os error "), std::string::npos);
  // The target is touched only after the temporary file has been written, so the old configuration
  // is still complete.
  EXPECT_EQ(read_file(target), *write_app_config(AppConfig{"/old", {}}));

  // Here the text itself cannot be made; the writer's message is passed on after the prefix for
  // this step.
  auto bad = run(save_config(root() / "d.json", AppConfig{std::filesystem::path("\xff"), {}}));
  EXPECT_EQ(bad.error(),
            "Konfiguration konnte nicht serialisiert werden: path contains invalid UTF-8 characters");
}

TEST_F(SaveConfigTest, ConcurrentUpdatesLandInOrder) {
  auto state =
      make_app_state("https://api.example", root() / "cfg/config.json", nullptr, root(), AppConfig{});
  // Every update appends one record; whatever the interleaving, the file must end up
  // holding all of them, as the configuration in memory does.
  run([&]() -> boost::asio::awaitable<void> {
    // Update i stores i as the id, so the 20 records carry the ids 0 to 19 and a lost or swapped
    // one shows when file and memory are compared.
    for (int i = 0; i < 20; ++i) {
      auto saved = co_await update_config(state, [i](AppConfig& c) {
        auto v = sample_install();
        v.game_id = i;
        c.installs.push_back(v);
      });
      EXPECT_TRUE(saved);
    }
  }());
  // Copies the configuration out while the lock is held, so the comparison below works on a fixed
  // state.
  AppConfig in_memory =
      run([&]() -> boost::asio::awaitable<AppConfig> { co_return *co_await state.config->lock(); }());
  EXPECT_EQ(in_memory.installs.size(), 20u);
  EXPECT_EQ(read_file(state.config_path), *write_app_config(in_memory));
}

// A missing file is the normal first start and gives the default configuration. A file that exists
// but cannot be read or parsed is an error, so that broken settings are not silently taken for
// empty ones.
TEST_F(SaveConfigTest, LoadConfigReadsMissingBrokenAndValidFiles) {
  auto missing = run(load_config(root() / "nowhere/config.json"));
  ASSERT_TRUE(missing);
  EXPECT_EQ(*missing, AppConfig{});

  // The empty record lacks every key, and `server` is named because it is declared first.
  write_file(root() / "broken.json", "{\"installs\": [{}]}");
  auto broken = run(load_config(root() / "broken.json"));
  ASSERT_FALSE(broken);
  EXPECT_TRUE(broken.error().starts_with(
      "Konfigurationsdatei konnte nicht gelesen werden: missing field `server` at line 1 column "))
      << broken.error();

  // A folder at the path does exist, so it must not be treated as missing; reading it fails with
  // the system's error 21.
  std::filesystem::create_directories(root() / "dir.json");
  auto unreadable = run(load_config(root() / "dir.json"));
  ASSERT_FALSE(unreadable);
  EXPECT_EQ(unreadable.error(),
            "Konfigurationsdatei konnte nicht gelesen werden: Is a directory (os error 21)");

  AppConfig saved{"/games", {sample_install()}};
  ASSERT_TRUE(run(save_config(root() / "ok.json", saved)));
  // Saving and loading must give back an equal configuration, including the quotes and the
  // backslash in the sample path.
  EXPECT_EQ(*run(load_config(root() / "ok.json")), saved);
}

}  // namespace
}  // namespace quorvel::app

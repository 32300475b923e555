// What an installation leaves on disk and in config.json after each way it can end.
#include <gtest/gtest.h>

#include "faulty_fs.hpp"
#include "games/install.hpp"
#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

// The strings below are in the form listing() gives, files in path order, so one comparison covers
// both names and contents. The "Part" ones are what stays behind when a removal fails after its
// first file: left-a is gone and left-b is still there.
constexpr const char* kOld = "old.txt=old;";
constexpr const char* kNew = "a.txt=new-a;b.txt=new-b;";
constexpr const char* kLeftover = "left-a=1;left-b=2;";
constexpr const char* kLeftoverPart = "left-b=2;";
constexpr const char* kBackupLeftover = "bak-a=1;bak-b=2;";
constexpr const char* kBackupPart = "bak-b=2;";

// One row is one way to end. The three folder strings hold the expected listing(), where "" means
// the folder must not exist at all, and config_json_changed speaks only of the file on disk, not
// of the configuration in memory.
struct Outcome {
  const char* what;
  std::string slug;
  FaultyFs::Op fault;
  bool save_fails;
  std::optional<std::string> error;  // none: success
  std::string version, staging, backup;
  bool config_json_changed;
};

struct InstallOutcomeTest : GamesFixture {
  InstallFolders folders;

  // Puts the same starting point under each row: an old version, a half-filled staging folder and
  // an old backup, with g-old recorded both in memory and on disk. Everything is removed first
  // because a row may have moved folders about. It needs the state and `folders`, so it can only
  // run after start().
  void prepare() {
    fs::remove_all(downloads());
    write_file(folders.version / "old.txt", "old");
    write_file(folders.staging / "left-a", "1");
    write_file(folders.staging / "left-b", "2");
    write_file(folders.backup / "bak-a", "1");
    write_file(folders.backup / "bak-b", "2");
    const app::AppConfig config{std::nullopt, {record(7, "g-old", "1.0", folders.version)}};
    // The configuration goes in as a parameter, which is copied into the coroutine's frame, and
    // `held` ends with the coroutine, so the lock is free again before the installation begins.
    run([](app::AppState& s, app::AppConfig c) -> boost::asio::awaitable<void> {
      auto held = co_await s.config->lock();
      *held = c;
    }(state(), config));
    ASSERT_TRUE(run(app::save_config(config_json(), config)));
  }
};

TEST_F(InstallOutcomeTest, EveryEndLeavesItsRowOfTheTable) {
  serve_version("g-new", {{"a.txt", "new-a"}, {"b.txt", "new-b"}});
  // Both entries have the true size of 5 bytes. Only the digest of b.txt is that of other content,
  // so a.txt passes and b.txt gets past the size check and fails on its checksum.
  serve_manifest("g-bad", R"([{"fileName":"a.txt","hash":")" + sha256_of("new-a") +
                              R"(","size":5},{"fileName":"b.txt","hash":")" + sha256_of("other") +
                              R"(","size":5}])");
  serve_file("g-bad", "a.txt", "new-a");
  serve_file("g-bad", "b.txt", "new-b");
  start();
  // install_folders() needs the download directory, which is not set until start() has run.
  folders = install_folders(downloads(), "1.0");
  const std::string denied(FaultyFs::kDenied), busy(FaultyFs::kBusy);
  using Op = FaultyFs::Op;
  // A failure once the download has begun takes its staging folder with it; the backup,
  // which may hold the previous version, stays.
  const Outcome rows[] = {
      {"before the folders", "missing", Op::None, false,
       "API request failed with status 404 Not Found: no such version", kOld, kLeftover, kBackupLeftover,
       false},
      {"leftover staging stays", "g-new", Op::RemoveStaging, false,
       "Abgebrochener Download konnte nicht entfernt werden: " + denied, kOld, kLeftoverPart, kBackupLeftover,
       false},
      {"a file fails", "g-bad", Op::None, false, "Prüfsumme von b.txt stimmt nicht mit dem Manifest überein",
       kOld, "", kBackupLeftover, false},
      {"old backup stays", "g-new", Op::RemoveBackup, false,
       "Alte Sicherung konnte nicht entfernt werden: " + denied, kOld, "", kBackupPart, false},
      {"version cannot move aside", "g-new", Op::MoveAside, false,
       "Vorherige Installation konnte nicht ersetzt werden: " + busy, kOld, "", "", false},
      {"files cannot be flushed", "g-new", Op::SyncFileSystem, false,
       "Spieldatei konnte nicht gespeichert werden: " + std::string(FaultyFs::kIo), kOld, "", kBackupLeftover,
       false},
      {"staging cannot move in", "g-new", Op::Activate, false,
       "Installation konnte nicht aktiviert werden: " + busy, kOld, "", "", false},
      {"nor can the old one move back", "g-new", Op::ActivateAndPutBack, false,
       "Installation konnte nicht aktiviert werden: " + busy, "", "", kOld, false},
      {"config.json cannot be saved", "g-new", Op::None, true,
       "Konfigurationsordner konnte nicht erstellt werden: Not a directory (os error 20)", kNew, "", "",
       false},
      {"success", "g-new", Op::None, false, std::nullopt, kNew, "", "", true},
  };
  const fs::path real_config = config_json();
  for (const auto& row : rows) {
    prepare();
    const std::string config_before = read_file(real_config);
    // A regular file stands where the configuration's parent folder would be, so creating that
    // folder fails with "Not a directory" whatever rights the test runs with.
    if (row.save_fails) {
      write_file(root() / "blocker", "a file where the config folder should be");
      state().config_path = root() / "blocker" / "config.json";
    }
    FaultyFs files(row.fault, folders);
    auto got = run(install_version(state(), 7, row.slug, "1.0", progress_sink(), files));
    // Put back at once, so the next row saves to the real file again.
    state().config_path = real_config;

    if (row.error) {
      ASSERT_FALSE(got.has_value()) << row.what;
      EXPECT_EQ(got.error(), *row.error) << row.what;
    } else {
      EXPECT_TRUE(got.has_value()) << row.what << ": " << got.error();
    }
    EXPECT_EQ(listing(folders.version), row.version) << row.what;
    EXPECT_EQ(listing(folders.staging), row.staging) << row.what;
    EXPECT_EQ(listing(folders.backup), row.backup) << row.what;
    EXPECT_EQ(read_file(real_config) != config_before, row.config_json_changed) << row.what;

    const auto new_record = record(7, "g-new", "1.0", folders.version);
    // A failed save comes after the swap: the new files are already in place, so memory must name
    // g-new although config.json still names g-old.
    const bool recorded_in_memory = row.save_fails || !row.error;
    auto memory = run([](app::AppState& s) -> boost::asio::awaitable<app::AppConfig> {
      auto held = co_await s.config->lock();
      co_return *held;
    }(state()));
    // Comparing the whole vector also shows that the new record took the old one's place and was
    // not added beside it.
    EXPECT_EQ(memory.installs,
              std::vector{recorded_in_memory ? new_record : record(7, "g-old", "1.0", folders.version)})
        << row.what;
    if (row.config_json_changed) {
      EXPECT_EQ(app::parse_app_config(read_file(real_config))->installs, std::vector{new_record});
    }
  }
}

}  // namespace
}  // namespace quorvel::games

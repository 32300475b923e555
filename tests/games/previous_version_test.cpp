/*
 * Tests the clean-up after a version has been replaced, in its two steps. The first decides from
 * the old record, the new folder and the running state whether there is a folder to remove, using
 * made-up paths. The second looks at the real folder, refuses what is not clearly the old version
 * and reports a refusal or failure as a warning on standard error. The tests of the second step
 * work in a temporary folder and swap in file systems that record or fail the removal; one call
 * deletes for real.
 */
#include "games/previous_version.hpp"

#include <gtest/gtest.h>

#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;

app::InstalledVersion record_at(const std::string& path, const std::string& name = "1.0") {
  return app::InstalledVersion{"http://s", 7, "linux-x86_64", "slug", name, path};
}

TEST(PreviousVersionToRemove, OnlyAnotherFolderOfAStoppedGame) {
  struct Case {
    const char* what;
    std::optional<app::InstalledVersion> replaced;
    std::string new_folder;
    bool running;
    std::optional<std::string> removed;
  };
  // Paths are compared by meaning, not spelling: doubled or trailing separators, the verbatim
  // prefix and the case of a drive letter make no difference. The case of a name does, so "/g/V1"
  // is removed when "/g/v1" is new. The Windows rows hold on this platform too.
  const Case cases[] = {
      {"first install", std::nullopt, "/g/1.1", false, std::nullopt},
      {"update", record_at("/g/1.0"), "/g/1.1", false, "/g/1.0"},
      {"update while running", record_at("/g/1.0"), "/g/1.1", true, std::nullopt},
      {"same folder", record_at("/g/1.1"), "/g/1.1", false, std::nullopt},
      {"same folder, other separators", record_at("/g//1.1/"), "/g/1.1", false, std::nullopt},
      {"verbatim prefix", record_at("\\\\?\\C:\\Games\\1.0"), "C:\\Games\\1.0", false, std::nullopt},
      {"drive letter case", record_at("c:\\Games\\1.0"), "C:/Games/1.0", false, std::nullopt},
      {"name case matters", record_at("/g/V1"), "/g/v1", false, "/g/V1"},
  };
  for (const auto& c : cases) {
    auto got = previous_version_to_remove(c.replaced, c.new_folder, c.running);
    if (c.removed) {
      ASSERT_TRUE(got.has_value()) << c.what;
      EXPECT_EQ(got->native(), *c.removed) << c.what;
    } else {
      EXPECT_FALSE(got.has_value()) << c.what;
    }
  }
}

// Records what would be removed and removes nothing, so refused cases cannot do harm.
class RecordingFs : public InstallFs {
 public:
  // Mutable because the overridden remove_all is const.
  mutable std::vector<fs::path> removed;
  std::expected<void, std::string> remove_all(const platform::TreeRemoval& removal) const override {
    // A removal names a base and a path inside it; joined, they give the full folder the tests
    // compare.
    removed.push_back(removal.base / removal.inside);
    return {};
  }
};

struct RemovalFixture : ::testing::Test {
  testing::TempDir dir;
  testing::ScopedEnv env;
  // Built from dir, as new_folder is from this, so the order of declaration has to stay: members
  // are initialised from top to bottom.
  fs::path downloads = dir / "games";
  fs::path new_folder = downloads / "1.1";

  RemovalFixture() {
    fs::create_directories(new_folder);
    fs::create_directories(dir / "home");
    // Makes a temporary folder the home folder, so that its refusal can be tested without touching
    // the real one.
    env.set("HOME", (dir / "home").string());
  }

  // Removed folder (empty when refused) and the standard-error output.
  std::pair<std::vector<fs::path>, std::string> remove(const fs::path& folder, const std::string& name,
                                                       const fs::path& download_dir) {
    RecordingFs files;
    ::testing::internal::CaptureStderr();
    remove_previous_version(files, folder, name, download_dir, new_folder);
    return {files.removed, ::testing::internal::GetCapturedStderr()};
  }
};

TEST_F(RemovalFixture, RemovesARealFolderNamedLikeTheReplacedVersion) {
  fs::create_directories(downloads / "1.0/bin");
  auto [removed, err] = remove(downloads / "1.0", "1.0", downloads);
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed[0], downloads / "1.0");
  EXPECT_EQ(err, "");
  // The real removal, once, through the real file system.
  remove_previous_version(real_install_fs(), downloads / "1.0", "1.0/", downloads, new_folder);
  // The call above gives the version as "1.0/", so a trailing separator in the record must not
  // block the removal.
  EXPECT_FALSE(fs::exists(downloads / "1.0"));
}

TEST_F(RemovalFixture, RefusesEveryFolderThatIsNotClearlyTheOldVersion) {
  fs::create_directories(dir / "elsewhere/1.0");
  fs::create_symlink(dir / "elsewhere/1.0", downloads / "linked");
  fs::create_directories(dir / "other");
  testing::write_file(downloads / "file-1.0", "x");
  const std::string not_a_version = "der Ordner ist keine installierte Version";
  struct Case {
    const char* what;
    fs::path folder;
    std::string name;
    fs::path download_dir;
    std::string reason;
  };
  // Several rows pass the folder's own name as the version, such as "home", "games" and "linked",
  // so that a mismatch of names cannot be what refuses them. A missing folder is the one case that
  // reports the system's error instead of the common reason.
  const Case cases[] = {
      {"root", "/", "/", downloads, not_a_version},
      {"home folder", dir / "home", "home", downloads, not_a_version},
      {"download directory", downloads, "games", downloads, not_a_version},
      {"ancestor of the new folder", dir.path(), dir.path().filename().string(), downloads, not_a_version},
      {"symbolic link", downloads / "linked", "linked", downloads, not_a_version},
      {"name differs from the version", dir / "other", "1.0", downloads, not_a_version},
      {"a file", downloads / "file-1.0", "file-1.0", downloads, not_a_version},
      {"invalid version name", dir / "other", "../other", downloads, not_a_version},
      {"missing", downloads / "gone", "gone", downloads, "No such file or directory (os error 2)"},
  };
  for (const auto& c : cases) {
    auto [removed, err] = remove(c.folder, c.name, c.download_dir);
    EXPECT_TRUE(removed.empty()) << c.what;
    EXPECT_EQ(err, "Warnung: Vorherige Version " + c.folder.string() +
                       " konnte nicht entfernt werden: " + c.reason + "\n")
        << c.what;
  }
  EXPECT_TRUE(fs::exists(dir / "elsewhere/1.0"));
}

TEST_F(RemovalFixture, AFailedRemovalOnlyWarns) {
  // The override is private here, which does not matter because it is called through InstallFs.
  class FailingFs : public InstallFs {
    std::expected<void, std::string> remove_all(const platform::TreeRemoval&) const override {
      return std::unexpected(std::string("Permission denied (os error 13)"));
    }
  } files;
  // The folder exists and bears the version's name, so the warning comes from the failed removal
  // and not from a refusal.
  fs::create_directories(downloads / "1.0");
  ::testing::internal::CaptureStderr();
  remove_previous_version(files, downloads / "1.0", "1.0", downloads, new_folder);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Warnung: Vorherige Version " + (downloads / "1.0").string() +
                " konnte nicht entfernt werden: Permission denied (os error 13)\n");
}

}  // namespace
}  // namespace quorvel::games

/*
 * Pins down which folders may hold downloads and what happens when a stored one cannot be used.
 * The first tests hand paths straight to validate_download_dir and is_in_temp_dir; the later ones
 * go through settle, which runs settle_download_dir on the fixture's runtime and returns the
 * chosen folder with its warnings. Both routes depend on environment variables, so each test sets
 * these before the call they should affect.
 */
#include "app/download_dir.hpp"

#include <gtest/gtest.h>

#include "app_fixture.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using testing::write_file;

class DownloadDirTest : public ::testing::Test, public AppFixture {
 protected:
  struct Settled {
    fs::path dir;
    std::vector<std::string> warnings;
  };
  Settled settle(std::optional<fs::path> stored) {
    Settled out;
    // The callback writes into the local `out` by reference, which holds because run blocks until
    // the coroutine has ended.
    out.dir = run(
        settle_download_dir(std::move(stored), [&](std::string_view w) { out.warnings.emplace_back(w); }));
    return out;
  }
};

TEST_F(DownloadDirTest, ValidationRefusesRootsAndProtectedFolders) {
  // "Programme" becomes protected, yet "Programme (x86)" passes: whole path components are
  // compared, not leading text. With WINDIR set, "c:/Windows/System32" is refused too, so either
  // slash separates components.
  env().set("ProgramFiles", (root() / "Programme").string()).set("WINDIR", "C:\\Windows");
  const std::pair<fs::path, bool> cases[] = {
      {"/", false},
      {"", false},
      {"C:\\", false},
      {"/usr", false},
      {"/usr/local/games", false},
      {"/var/lib/x", false},
      {"/var", false},
      {"/run", false},
      {"/run/user/1000/games", false},
      {"/libx32/x", false},
      // Where users' data lives: drives udisks2 mounts, homes of image-based systems.
      {"/run/media/p/Disk/games", true},
      {"/var/home/p/.local/share/quorvelclient/games", true},
      {"/var/mnt/data/games", true},
      {"/var/media/usb", true},
      {"/var/homework/games", false},
      {"/run/mediathek", false},
      {"/usrlocal/games", true},
      {"/home/p/games", true},
      {root() / "Programme", false},
      {root() / "Programme/Quorvel", false},
      {root() / "Programme (x86)", true},
      {"c:/Windows/System32", false},
      {"C:\\WINDOWS", true},  // only the drive letter ignores case
  };
  for (const auto& [path, ok] : cases) {
    auto result = validate_download_dir(path);
    EXPECT_EQ(result.has_value(), ok) << path;
    // Reading error() from a result that holds a value is undefined, so accepted paths skip this
    // check.
    if (!result) {
      EXPECT_EQ(result.error(), kInvalidDownloadDir);
    }
  }
}

TEST_F(DownloadDirTest, AUsersFolderBelowVarStaysRefusedWhereTheEnvironmentProtectsIt) {
  // Both paths lie below /var/home, which is otherwise allowed; only the one inside ProgramFiles
  // is refused.
  env().set("ProgramFiles", "/var/home/p/Programme");
  EXPECT_FALSE(validate_download_dir("/var/home/p/Programme/games"));
  EXPECT_TRUE(validate_download_dir("/var/home/p/games"));
}

TEST_F(DownloadDirTest, SystemRootWinsOverWindirAndBadValuesProtectNothing) {
  env().set("SystemRoot", "/opt/sysroot").set("WINDIR", "/opt/windir");
  EXPECT_FALSE(validate_download_dir("/opt/sysroot/x"));
  EXPECT_TRUE(validate_download_dir("/opt/windir/x"));
  // WINDIR still holds /opt/windir and takes effect only now, so the path accepted above is
  // refused.
  env().unset("SystemRoot");
  EXPECT_FALSE(validate_download_dir("/opt/windir/x"));
  // "\xff" is not valid UTF-8. An empty value taken as a prefix would match every path, which
  // /opt/anything rules out.
  env().set("ProgramData", "/opt/\xff").set("ProgramFiles", "");
  EXPECT_TRUE(validate_download_dir("/opt/\xff/x"));
  EXPECT_TRUE(validate_download_dir("/opt/anything"));
}

TEST_F(DownloadDirTest, TemporaryFolderIsRecognisedThroughLinks) {
  fs::create_directories(root() / "tmp/inner");
  fs::create_symlink(root() / "tmp", root() / "tmplink");
  // TMPDIR names the link, so both the link's path and the real folder must count as temporary,
  // while "tmp2" merely begins with the same letters.
  env().set("TMPDIR", (root() / "tmplink").string());
  EXPECT_TRUE(is_in_temp_dir(root() / "tmplink/x"));
  EXPECT_TRUE(is_in_temp_dir(root() / "tmp/inner"));
  EXPECT_FALSE(is_in_temp_dir(root() / "tmp2"));
}

TEST_F(DownloadDirTest, StoredFolderIsCreatedAndAnsweredInCanonicalForm) {
  fs::create_directories(root() / "real");
  fs::create_symlink(root() / "real", root() / "link");
  auto settled = settle(root() / "link//Spiele/");
  // canonical throws for a missing path, so this also proves that settle created "Spiele".
  EXPECT_EQ(settled.dir, fs::canonical(root() / "real/Spiele"));
  EXPECT_TRUE(settled.warnings.empty());
}

TEST_F(DownloadDirTest, FallsBackToTheDefaultWithTheRightWarning) {
  // A regular file as parent makes creating a folder below it fail with ENOTDIR, error 20 on
  // Linux.
  write_file(root() / "afile", "x");
  env().set("ProgramFiles", (root() / "Programme").string());
  fs::create_directories(root() / "Programme");
  // The name "innocent" passes a purely lexical check; the protected target shows only once the
  // link is resolved.
  fs::create_symlink(root() / "Programme", root() / "innocent");

  struct Case {
    const char* name;
    fs::path stored;
    std::string warning;  // empty: none
  };
  const Case cases[] = {
      {"inside the temporary folder", root() / "tmp/games", ""},
      {"cannot be created", root() / "afile/games",
       "Warnung: Gespeichertes Download-Verzeichnis konnte nicht erstellt werden: Not a directory (os error "
       "20)"},
      {"protected", root() / "Programme/games",
       "Warnung: Gespeichertes Download-Verzeichnis ist ungültig: Das ausgewählte "
       "Download-Verzeichnis ist kein gültiger Speicherort"},
      {"protected behind a link", root() / "innocent/other",
       "Warnung: Gespeichertes Download-Verzeichnis ist ungültig: Das ausgewählte "
       "Download-Verzeichnis ist kein gültiger Speicherort"},
  };
  for (const auto& c : cases) {
    auto settled = settle(c.stored);
    // The default folder must exist before canonical can resolve it, so settle has to run first.
    EXPECT_EQ(settled.dir, fs::canonical(default_games())) << c.name;
    std::vector<std::string> want;
    if (!c.warning.empty()) want.push_back(c.warning);
    EXPECT_EQ(settled.warnings, want) << c.name;
  }
  // The lexical check runs before anything is created on disk.
  EXPECT_FALSE(fs::exists(root() / "Programme/games"));
}

TEST_F(DownloadDirTest, DefaultThatCannotBeCreatedIsUsedUnchanged) {
  // A file where the default's parent folder belongs makes its creation fail.
  write_file(root() / "data/quorvelclient", "not a folder");
  auto settled = settle(std::nullopt);
  // Compared without canonical, which would throw here because the folder does not exist.
  EXPECT_EQ(settled.dir, default_games());
  // Fatal on a wrong count, since the lines below index both entries.
  ASSERT_EQ(settled.warnings.size(), 2u);
  EXPECT_TRUE(settled.warnings[0].starts_with(
      "Warnung: Standard-Download-Verzeichnis konnte nicht erstellt werden: "));
  EXPECT_EQ(settled.warnings[1], "Warnung: Fallback-Download-Verzeichnis konnte nicht validiert werden");
}

}  // namespace
}  // namespace quorvel::app

// What a self-update killed midway leaves, as the next start finds it in real folders: only
// this user's download folders and image copies of exactly our names go, and none that a
// running process holds open.
#include "update/leftovers.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "support/spawned_process.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::update::testing {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::TempDir;
using quorvel::testing::write_file;

// Another launcher in the middle of its update: a process that holds `file` open.
class Holder {
 public:
  // The child starts in the initializer list, so its pid is known before the polling. The
  // constructor returns only after the open was seen, or after a failure was recorded, so a test
  // may clean right afterwards.
  explicit Holder(const fs::path& file) : process_(spawn(file)) {
    // Held once the child's descriptor names the file.
    const fs::path fd = "/proc/" + std::to_string(process_.pid()) + "/fd/3";
    // 1000 rounds of 5 ms give the child about five seconds. Until the descriptor exists,
    // read_symlink reports through ec and returns an empty path, which cannot equal the file's.
    // The file goes through canonical because the /proc link names the resolved path.
    for (int i = 0; i < 1000; ++i) {
      std::error_code ec;
      if (fs::read_symlink(fd, ec) == fs::canonical(file)) return;
      usleep(5'000);
    }
    ADD_FAILURE() << "the holder never opened " << file;
  }
  void end() { process_.end(); }

 private:
  // The open action runs in the child before its program starts. Without O_CLOEXEC descriptor 3
  // survives into sleep, which does nothing with it, so the file stays open until end() kills the
  // process or the 600 seconds are over.
  static quorvel::testing::SpawnedProcess spawn(const fs::path& file) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 3, file.c_str(), O_RDONLY, 0);
    quorvel::testing::SpawnedProcess process({"sleep", "600"}, &actions);
    posix_spawn_file_actions_destroy(&actions);
    EXPECT_GT(process.pid(), 0);
    // SpawnedProcess can be moved but not copied: a move leaves -1 behind, so the local's
    // destructor does not kill the child just handed over.
    return process;
  }
  quorvel::testing::SpawnedProcess process_;
};

// The paths are built from dir and from one another, so the order of these members matters: dir
// comes first and image after apps.
class Leftovers : public ::testing::Test {
 protected:
  TempDir dir;
  fs::path temp = dir / "tmp";
  fs::path apps = dir / "apps";
  fs::path image = apps / "Quorvel.AppImage";
  std::vector<std::string> warnings;

  void SetUp() override {
    fs::create_directories(temp);
    fs::create_directories(apps);
    write_file(image, "the running image");
  }

  // An empty `which` stands for a launcher that runs from no image. Warnings add up over all calls
  // within one test.
  void clean(const fs::path& which) {
    remove_update_leftovers(temp, which, [this](std::string line) { warnings.push_back(std::move(line)); });
  }
  // As the updater left it: mkdtemp's folder, owner-only, and the package file in it.
  static void private_folder(const fs::path& folder) {
    fs::create_directory(folder);
    // create_directory takes its mode from the umask, often 0755, so owner-only is set explicitly.
    fs::permissions(folder, fs::perms::owner_all);
  }
  static void folder_with_package(const fs::path& folder) {
    private_folder(folder);
    write_file(folder / "update.AppImage", std::string(4096, 'u'));
  }
  // Makes a folder, owner-only as mkdtemp makes it or with the usual mode, holding `files`.
  static std::function<void(const fs::path&)> folder_holding(bool owner_only,
                                                             std::vector<std::string> files) {
    // Both values are captured by copy, since the maker is stored in a table and runs after this
    // function has returned.
    return [owner_only, files](const fs::path& folder) {
      if (owner_only)
        private_folder(folder);
      else
        fs::create_directory(folder);
      for (const auto& file : files) write_file(folder / file, "a file named " + file);
    };
  }
};

// A name counts as ours with exactly six letters or digits after the prefix: Ab12Cd fits, while
// abc (three), abcdefg (seven) and ab-def (a dash) do not. A fitting name such as backup is still
// not enough: the folder must also be owner-only and hold nothing but a package file.
TEST_F(Leftovers, OnlyOurDownloadFoldersAndImageCopiesGo) {
  fs::create_directory(dir / "elsewhere");
  write_file(dir / "elsewhere" / "keep", "not ours to remove");
  // Has the name of an image copy but is a directory, so it must stay. It is made here, and its
  // maker in the table does nothing.
  fs::create_directory(apps / ".Quorvel.AppImage.update-Dir123");
  const struct {
    fs::path path;
    std::function<void(const fs::path&)> make;
    bool removed;
  } entries[] = {
      {temp / "quorvel-update-Ab12Cd", folder_with_package, true},
      {temp / "quorvel-update-zz99ZZ", private_folder, true},  // killed before the download began
      {temp / "quorvel-update-Deb123", folder_holding(true, {"update.deb"}), true},
      // A folder of the user's that only has a name like ours: anything but the package stays.
      {temp / "quorvel-update-backup", folder_holding(false, {"notes.txt"}), false},
      {temp / "quorvel-update-backu2", folder_holding(true, {"notes.txt"}), false},
      {temp / "quorvel-update-Extra1", folder_holding(true, {"update.AppImage", "notes.txt"}), false},
      {temp / "quorvel-update-Shared", folder_holding(false, {"update.deb"}), false},  // not mkdtemp's mode
      {temp / "quorvel-update-PkgDir",
       [](const fs::path& p) {
         private_folder(p);
         fs::create_directories(p / "update.deb/inside");
       },
       false},
      {temp / "quorvel-update-PkLink",
       [this](const fs::path& p) {
         private_folder(p);
         fs::create_symlink(dir / "elsewhere" / "keep", p / "update.AppImage");
       },
       false},
      {temp / "quorvel-update-abc", folder_with_package, false},
      {temp / "quorvel-update-abcdefg", folder_with_package, false},
      {temp / "quorvel-update-ab-def", folder_with_package, false},
      {temp / "quorvel-updates", folder_with_package, false},
      {temp / "quorvel-update-File12", [](const fs::path& p) { write_file(p, "a file"); }, false},
      {temp / "quorvel-update-Link12",
       [this](const fs::path& p) { fs::create_directory_symlink(dir / "elsewhere", p); }, false},
      {apps / ".Quorvel.AppImage.update-Ab12Cd", [](const fs::path& p) { write_file(p, "half a copy"); },
       true},
      {apps / ".Quorvel.AppImage.update-Ab12C", [](const fs::path& p) { write_file(p, "x"); }, false},
      {apps / ".Other.AppImage.update-Ab12Cd", [](const fs::path& p) { write_file(p, "x"); }, false},
      {apps / "Quorvel.AppImage.update-Ab12Cd", [](const fs::path& p) { write_file(p, "x"); }, false},
      {apps / ".Quorvel.AppImage.update-Link12",
       [this](const fs::path& p) { fs::create_symlink(dir / "elsewhere" / "keep", p); }, false},
      {apps / ".Quorvel.AppImage.update-Dir123", [](const fs::path&) {}, false},
  };
  // All entries exist before the single clean, so each is judged with the others beside it.
  for (const auto& e : entries) e.make(e.path);

  clean(image);
  for (const auto& e : entries) {
    // symlink_status looks at the link itself, so a link whose target was removed would still
    // count as present.
    EXPECT_EQ(!fs::exists(fs::symlink_status(e.path)), e.removed) << e.path;
  }
  // Three of the entries are links that lead to this file or its folder; following one of them
  // while removing would lose it.
  EXPECT_EQ(quorvel::testing::read_file(dir / "elsewhere" / "keep"), "not ours to remove");
  EXPECT_EQ(quorvel::testing::read_file(image), "the running image");
  // Entries that are passed over are no trouble worth telling: not one of them gives a warning.
  EXPECT_TRUE(warnings.empty());
}

TEST_F(Leftovers, WithoutAnImageOnlyTheTemporaryFolderIsLookedAt) {
  folder_with_package(temp / "quorvel-update-Ab12Cd");
  write_file(apps / ".Quorvel.AppImage.update-Ab12Cd", "a copy of another launcher's");
  // With no image path there is no folder beside it to search, so the copy in apps stays although
  // its name fits.
  clean({});
  EXPECT_FALSE(fs::exists(temp / "quorvel-update-Ab12Cd"));
  EXPECT_TRUE(fs::exists(apps / ".Quorvel.AppImage.update-Ab12Cd"));
}

// A copy is named after the file it stands beside, so the two places need different prefixes:
// .Quorvel.AppImage.update- beside the link and .Quorvel-0.12.0.AppImage.update- beside its
// target.
TEST_F(Leftovers, BesideALinkedImageAndBesideTheFileItLeadsTo) {
  fs::create_directory(dir / "real");
  fs::rename(image, dir / "real" / "Quorvel-0.12.0.AppImage");
  // The relative target is read from the link's own folder: apps/../real.
  fs::create_symlink("../real/Quorvel-0.12.0.AppImage", image);
  write_file(dir / "real" / ".Quorvel-0.12.0.AppImage.update-Ab12Cd", "copy beside the target");
  write_file(apps / ".Quorvel.AppImage.update-Ab12Cd", "copy beside the link");
  clean(image);
  EXPECT_FALSE(fs::exists(dir / "real" / ".Quorvel-0.12.0.AppImage.update-Ab12Cd"));
  EXPECT_FALSE(fs::exists(apps / ".Quorvel.AppImage.update-Ab12Cd"));
  EXPECT_TRUE(fs::is_symlink(image));
}

TEST_F(Leftovers, WhatARunningUpdateHoldsOpenStays) {
  const auto folder = temp / "quorvel-update-InUse1";
  folder_with_package(folder);
  const auto copy = apps / ".Quorvel.AppImage.update-InUse2";
  write_file(copy, "being copied");
  // One holder for each kind of leftover: the package inside a download folder, and the copy
  // beside the image.
  Holder download(folder / "update.AppImage");
  Holder copying(copy);
  clean(image);
  EXPECT_TRUE(fs::exists(folder / "update.AppImage"));
  EXPECT_TRUE(fs::exists(copy));

  // Once that launcher is gone (killed midway), the next start removes both.
  download.end();
  // end() also waits for the killed child, so its descriptors are closed before the next clean
  // looks for them.
  copying.end();
  clean(image);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_TRUE(warnings.empty());
}

// Both names end in six fitting characters and nothing holds the entries open, so the owner is the
// one thing that speaks for keeping them. Root could delete them, so file permissions do not
// explain their staying either.
TEST_F(Leftovers, AnotherUsersEntriesStay) {
  if (getuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  const auto folder = temp / "quorvel-update-Other1";
  folder_with_package(folder);
  const auto copy = apps / ".Quorvel.AppImage.update-Other2";
  write_file(copy, "someone else's");
  // The owner changes last, after the contents are written. Only the folder itself is given away;
  // the package in it keeps its owner.
  ASSERT_EQ(chown(folder.c_str(), 4242, 4242), 0);
  ASSERT_EQ(chown(copy.c_str(), 4242, 4242), 0);
  clean(image);
  EXPECT_TRUE(fs::exists(folder / "update.AppImage"));
  EXPECT_TRUE(fs::exists(copy));
}

}  // namespace
}  // namespace quorvel::update::testing

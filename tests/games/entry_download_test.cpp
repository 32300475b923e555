/*
 * Drives the download of a single game file piece by piece and checks what ends up on disk, which
 * error is reported and when progress is sent. The fixture's helper takes a download through open,
 * feed and finish, stopping early when feed() refuses a piece. The progress counter belongs to the
 * fixture, so its count runs on across the downloads of a test until the test replaces it.
 */
#include "games/entry_download.hpp"

#include <gtest/gtest.h>

#include "support/temp_dir.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;

std::string sha256_hex(std::string_view bytes) {
  Sha256 d;
  d.update(bytes);
  return d.finish_hex();
}

struct EntryFixture : ::testing::Test {
  testing::TempDir dir;
  std::vector<InstallProgress> sent;
  // The sink captures the fixture, so each report is appended to sent in the order it was made.
  ProgressCounter progress{.total = 0, .sink = [this](const InstallProgress& p) { sent.push_back(p); }};

  // Feeds the pieces until the download stops reading, then finishes it.
  std::expected<void, std::string> download(const ManifestEntryView& entry, const fs::path& dest,
                                            const std::vector<std::string>& pieces,
                                            std::optional<std::string> read_error = std::nullopt) {
    // The staging folder is the temporary folder itself, held open as an installation holds it.
    auto staging = platform::open_folder_inside(dir.path(), {});
    EXPECT_TRUE(staging);
    // The destination is passed relative to the open staging folder. The download is declared
    // after the folder handle and is therefore destroyed first, so the handle stays open for as
    // long as it is used.
    EntryDownload d(entry, staging->get(), dest.lexically_relative(dir.path()), progress);
    d.open();
    for (const auto& piece : pieces) {
      // A false return means stop reading, not the final error; finish() is still needed to learn
      // the reason.
      if (!d.feed(piece)) break;
    }
    return d.finish(read_error);
  }
};

TEST_F(EntryFixture, WritesHashesAndChecksInOnePass) {
  const std::string body = "hello, world";
  ManifestEntryView entry{"bin/a.txt", sha256_hex(body), static_cast<int64_t>(body.size())};
  ASSERT_TRUE(download(entry, dir / "s/bin/a.txt", {"hello", ", ", "world"}));
  EXPECT_EQ(testing::read_file(dir / "s/bin/a.txt"), body);

  // Size 0 and no piece at all: an empty file.
  ManifestEntryView empty{"empty", sha256_hex(""), 0};
  // With no piece ever fed, the file must still be created.
  ASSERT_TRUE(download(empty, dir / "s/empty", {}));
  EXPECT_TRUE(fs::exists(dir / "s/empty"));
  EXPECT_EQ(fs::file_size(dir / "s/empty"), 0u);
}

TEST_F(EntryFixture, StopsAtThePieceThatPassesTheSize) {
  const std::string first(600, 'a'), second(900, 'b');
  ManifestEntryView entry{"data.bin", sha256_hex(first + second), 1000};
  // The first piece fits, and the second would bring the total to 600 + 900 = 1500, above 1000. It
  // is refused whole, so the file and the progress count both stay at 600. Had the third piece
  // been read, the message would name more than 1500.
  auto got = download(entry, dir / "data.bin", {first, second, "never read"});
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "data.bin hat eine unerwartete Größe (1500 statt 1000 Bytes)");
  EXPECT_EQ(testing::read_file(dir / "data.bin"), first);
  EXPECT_EQ(progress.downloaded, 600);
}

TEST_F(EntryFixture, EndedEarlyOrBrokenOff) {
  ManifestEntryView entry{"data.bin", sha256_hex(std::string(1000, 'a')), 1000};
  auto early = download(entry, dir / "early.bin", {std::string(400, 'a')});
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error(), "data.bin hat eine unerwartete Größe (400 statt 1000 Bytes)");

  // The size is wrong here as well, 400 of 1000, but the read error takes precedence because it
  // explains the short file.
  auto broken = download(entry, dir / "broken.bin", {std::string(400, 'a')}, "Operation timed out");
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error(), "Download von data.bin abgebrochen: Operation timed out");
}

TEST_F(EntryFixture, FolderOrFileThatCannotBeCreated) {
  // A plain file sits where the path needs a folder, so creating the parent folders must fail.
  testing::write_file(dir / "blocker", "a file where a folder is expected");
  ManifestEntryView entry{"x/y", sha256_hex(""), 0};
  auto folder = download(entry, dir / "blocker/x/y", {});
  ASSERT_FALSE(folder.has_value());
  EXPECT_TRUE(folder.error().starts_with("Download-Verzeichnis konnte nicht erstellt werden: "))
      << folder.error();
  EXPECT_TRUE(folder.error().ends_with(")")) << folder.error();

  // Here the parent exists but the target name is already a folder, so it is opening the file that
  // fails.
  fs::create_directories(dir / "taken");
  auto file = download(entry, dir / "taken", {});
  ASSERT_FALSE(file.has_value());
  EXPECT_EQ(file.error(), "Spieldatei konnte nicht gespeichert werden: Is a directory (os error 21)");
}

TEST_F(EntryFixture, ProgressEveryMebibyteOverTheWholeVersion) {
  struct Case {
    int64_t size;
    std::vector<int64_t> expected;
  };
  // Sixteen pieces of 65,536 bytes make exactly 1,048,576, so reports land right on the step. For
  // 3,000,000 bytes that happens after 16 and 32 pieces; the end falls short of 3,145,728, and no
  // closing report is sent.
  const Case cases[] = {
      {3'000'000, {1'048'576, 2'097'152}},
      {1'000'000, {}},
      {1'048'576, {1'048'576}},
  };
  for (const auto& c : cases) {
    sent.clear();
    // Starts the count again at zero but carries the sink over, so reports still arrive in sent.
    progress = ProgressCounter{.total = c.size, .sink = progress.sink};
    const std::string body(static_cast<size_t>(c.size), 'z');
    std::vector<std::string> pieces;
    // substr() clamps at the end of the body, so the last piece may be shorter.
    for (size_t at = 0; at < body.size(); at += 65'536) pieces.push_back(body.substr(at, 65'536));
    ManifestEntryView entry{"big", sha256_hex(body), c.size};
    ASSERT_TRUE(download(entry, dir / "big", pieces));
    std::vector<int64_t> got;
    for (const auto& p : sent) {
      got.push_back(p.downloaded_bytes);
      EXPECT_EQ(p.total_bytes, c.size);
    }
    EXPECT_EQ(got, c.expected) << c.size;
  }

  // Counted over files: two files of 700,000 bytes cross the step once, in the second.
  sent.clear();
  progress = ProgressCounter{.total = 1'400'000, .sink = progress.sink};
  const std::string part(700'000, 'q');
  for (const char* name : {"one", "two"}) {
    ASSERT_TRUE(download({name, sha256_hex(part), 700'000}, dir / name,
                         {part.substr(0, 350'000), part.substr(350'000)}));
  }
  ASSERT_EQ(sent.size(), 1u);
  // The running count goes 350,000, 700,000, 1,050,000, 1,400,000. Only the third value passes
  // 1,048,576, and the report carries the count reached, not the step itself.
  EXPECT_EQ(sent[0], (InstallProgress{1'050'000, 1'400'000}));
}

TEST(InstallProgressJson, CompactWithKeysInOrder) {
  // The exact text matters: no spaces, and the downloaded count before the total.
  EXPECT_EQ(install_progress_json({1'048'576, 52'428'800}),
            R"({"downloadedBytes":1048576,"totalBytes":52428800})");
}

}  // namespace
}  // namespace quorvel::games

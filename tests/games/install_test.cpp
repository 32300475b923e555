/*
 * Runs whole installations against a local HTTP server and compares the error text, the folders,
 * the recorded versions and the requests with what is expected. Tests register versions and hooks,
 * call start() to create the download folder and the state, and then install through a helper that
 * blocks until the installation has ended. Hooks run on the server's side and decide how a file is
 * answered: refused, cut short, or in pieces paced by what has already reached the staging folder.
 * File-system objects passed to the helper capture what was on disk at the flush pass or at a
 * removal.
 */
#include "games/install.hpp"

#include <gtest/gtest.h>

#include <future>
#include <set>

#include "faulty_fs.hpp"
#include "games/install_claims.hpp"
#include "games/paths.hpp"
#include "games_fixture.hpp"

namespace quorvel::games {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::write_file;

struct InstallTest : GamesFixture {
  std::expected<void, std::string> install(int64_t game, const std::string& slug, const std::string& name,
                                           const InstallFs& files = real_install_fs()) {
    // Each installation made through this helper reports to the same progress list, so a test that
    // installs twice sees the messages of both added up.
    return run(install_version(state(), game, slug, name, progress_sink(), files));
  }
  // Copies the configuration while the lock is held, so the caller can compare it without holding
  // the lock.
  app::AppConfig in_memory() {
    return run([](app::AppState& s) -> boost::asio::awaitable<app::AppConfig> {
      auto config = co_await s.config->lock();
      co_return *config;
    }(state()));
  }
  // A file that cannot be parsed is recorded as a failure and gives an empty configuration, so the
  // caller's comparison still runs instead of reading a missing value. ASSERT is no choice here,
  // as it needs a function returning void.
  app::AppConfig on_disk() {
    auto parsed = app::parse_app_config(read_file(config_json()));
    EXPECT_TRUE(parsed.has_value());
    return parsed ? *parsed : app::AppConfig{};
  }
  // The manifest's own path does not end in "/file", so only file requests are listed, in the
  // order they were recorded. Each must have a "path" parameter, because the lookup is
  // dereferenced unchecked.
  std::vector<std::string> file_requests() {
    std::vector<std::string> out;
    for (const auto& r : requests()) {
      if (r.path.ends_with("/file")) out.push_back(r.path + "?path=" + r.query.find("path")->second);
    }
    return out;
  }
  fs::path staging(const std::string& folder) { return downloads() / ".staging" / folder; }
};

TEST_F(InstallTest, FirstInstallPutsTheFilesInPlaceAndRecordsThem) {
  // The names cover a "." segment, a backslash as separator and a file of zero bytes. On disk they
  // must become bin/game.exe, data/level.pak and an existing empty file.
  serve_version("g-1.0", {{"bin/./game.exe", "exe"}, {"data\\level.pak", "pak"}, {"empty.txt", ""}});
  start();
  ASSERT_EQ(install(7, "g-1.0", "1.0/"), (std::expected<void, std::string>{}));

  EXPECT_EQ(read_file(downloads() / "1.0/bin/game.exe"), "exe");
  EXPECT_EQ(read_file(downloads() / "1.0/data/level.pak"), "pak");
  EXPECT_EQ(read_file(downloads() / "1.0/empty.txt"), "");
  EXPECT_FALSE(fs::exists(staging("1.0")));
  // Only the version's own staging folder goes away; the common parent stays.
  EXPECT_TRUE(fs::is_directory(downloads() / ".staging"));

  // The record keeps the arguments unchanged; the folder comes from the name.
  const auto expected = record(7, "g-1.0", "1.0/", downloads() / "1.0");
  EXPECT_EQ(on_disk().installs, std::vector{expected});
  EXPECT_EQ(in_memory().installs, std::vector{expected});

  // One request per file, in manifest order, each path exactly as the manifest has it.
  EXPECT_EQ(file_requests(), (std::vector<std::string>{"/api/manifest/g-1.0/file?path=bin/./game.exe",
                                                       "/api/manifest/g-1.0/file?path=data\\level.pak",
                                                       "/api/manifest/g-1.0/file?path=empty.txt"}));
  // The first request is the one for the manifest, since the file names are known only from its
  // answer.
  EXPECT_EQ(requests().front().query.find("version")->second, "g-1.0");
  const auto ports = file_ports();
  EXPECT_EQ(std::set<int>(ports.begin(), ports.end()).size(), 1u) << "the connection is reused";
  // The three files have 6 bytes together, far below the first mebibyte that would be reported.
  EXPECT_TRUE(progress().empty());
}

TEST_F(InstallTest, OneFlushPassAfterTheLastFileAndBeforeTheSwap) {
  serve_version("g-1.0", {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"c.txt", "c"}});
  start();
  // With Op::None no fault is injected, and the object serves only to record the flush passes.
  FaultyFs files(FaultyFs::Op::None, install_folders(downloads(), "1.0"));
  ASSERT_EQ(install(7, "g-1.0", "1.0", files), (std::expected<void, std::string>{}));
  // A single element means a single pass for all files. It names the staging folder with all three
  // files in it, so the pass came after the last file and before the folder was moved.
  EXPECT_EQ(files.synced, std::vector<std::string>{staging("1.0").string() + ": a.txt c.txt sub/b.txt"});
  EXPECT_EQ(read_file(downloads() / "1.0/sub/b.txt"), "b");
}

// Small files arrive whole and are written after their transfer, while the next ones
// download; a larger one streams to disk piece by piece. Either way each is complete before
// the flush pass, and nothing is in place before it.
TEST_F(InstallTest, EveryFileIsCompleteOnDiskWhenTheFlushPassRuns) {
  Files version;
  // Sizes grow from 0 bytes for f0 to 39 * 517 = 20,163 for f39. Every third file lies at the top
  // and the others in d0 to d3, so f5 becomes d1/f5. The 3,000,000 bytes of big.bin follow f20,
  // with small files both before and after it.
  for (int i = 0; i < 40; ++i) {
    const std::string name =
        (i % 3 ? "d" + std::to_string(i % 4) + "/" : std::string()) + "f" + std::to_string(i);
    version.emplace_back(name, std::string(static_cast<size_t>(i) * 517, static_cast<char>('a' + i % 26)));
    if (i == 20) version.emplace_back("big.bin", std::string(3'000'000, 'B'));
  }
  serve_version("g-1.0", version);
  start();
  FaultyFs files(FaultyFs::Op::None, install_folders(downloads(), "1.0"));
  ASSERT_EQ(install(7, "g-1.0", "1.0", files), (std::expected<void, std::string>{}));
  ASSERT_EQ(files.synced.size(), 1u);
  EXPECT_FALSE(files.synced[0].ends_with("(version in place)"));
  // All names differ, so turning the list into a map loses no entry, and the comparison covers
  // each file's full content.
  EXPECT_EQ(files.synced_content, (std::map<std::string, std::string>(version.begin(), version.end())));
}

// Later files may be on their way while an earlier one is checked; the failure reported is
// still the one of the first failing file in manifest order.
TEST_F(InstallTest, TheFirstFailingFileInManifestOrderIsReported) {
  // Each slug is also a version on the server, and its ending tells the hook below what to do with
  // f6.
  struct Case {
    const char* slug;  // ends with how f6 fails: refused (401) or cut short
    std::string f3;    // served instead of f3's true content ("" keeps it)
    std::string error;
  } cases[] = {
      {"hash-then-refused", std::string(16'384, 'X'),
       "Prüfsumme von f3 stimmt nicht mit dem Manifest überein"},
      {"size-then-refused", "short", "f3 hat eine unerwartete Größe (5 statt 16384 Bytes)"},
      {"hash-then-cut", std::string(16'384, 'X'), "Prüfsumme von f3 stimmt nicht mit dem Manifest überein"},
      {"later-refused", "", "Sitzung abgelaufen. Bitte melde dich erneut an."},
  };
  for (const auto& c : cases) {
    Files version;
    for (int i = 0; i < 10; ++i)
      version.emplace_back("f" + std::to_string(i), std::string(16'384, static_cast<char>('0' + i)));
    serve_version(c.slug, version);
    // Replaces only the content and leaves the manifest with the true size and digest. 16,384
    // times 'X' has the right length and fails on the checksum, while "short" already fails on its
    // 5 bytes.
    if (!c.f3.empty()) serve_file(c.slug, "f3", c.f3);
  }
  on_file([&](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("path") != "f6") return false;
    const std::string slug = req.matches[1];
    if (slug.ends_with("refused")) {
      res.status = 401;
      return true;
    }
    // Announces 16,384 bytes but sends 1,000. The next call comes with offset 1,000 and returns
    // false, which drops the connection in the middle of the body.
    res.set_content_provider(16'384, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // the connection drops after the first piece
                               sink.write(std::string(1'000, '6').data(), 1'000);
                               return true;
                             });
    return true;
  });
  start();
  for (const auto& c : cases) {
    // All cases use the folder 1.0, so each one also depends on the failed installation before it
    // having left nothing in the way.
    auto got = install(7, c.slug, "1.0");
    ASSERT_FALSE(got.has_value()) << c.slug;
    EXPECT_EQ(got.error(), c.error) << c.slug;
    EXPECT_FALSE(fs::exists(staging("1.0"))) << c.slug;
    EXPECT_FALSE(fs::exists(downloads() / "1.0")) << c.slug;
  }
}

TEST_F(InstallTest, UpdateReplacesTheRecordAndRemovesTheOldFolder) {
  serve_version("g-1.0", {{"a.txt", "one"}});
  serve_version("g-1.1", {{"a.txt", "one dot one"}});
  // Same game number and version name but another server, so this record belongs to a different
  // installation and must survive both installs below, unchanged and still in first place.
  const auto elsewhere =
      app::InstalledVersion{"http://elsewhere", 7, api::platform_id(), "x", "1.0", root() / "x"};
  start(app::AppConfig{.download_dir = std::nullopt, .installs = {elsewhere}});
  ASSERT_TRUE(install(7, "g-1.0", "1.0"));
  ASSERT_TRUE(install(7, "g-1.1", "1.1"));

  EXPECT_FALSE(fs::exists(downloads() / "1.0"));
  EXPECT_EQ(read_file(downloads() / "1.1/a.txt"), "one dot one");
  const std::vector expected = {elsewhere, record(7, "g-1.1", "1.1", downloads() / "1.1")};
  EXPECT_EQ(on_disk().installs, expected);
  EXPECT_EQ(in_memory().installs, expected);
}

TEST_F(InstallTest, UpdateOfARunningGameKeepsTheOldFolder) {
  serve_version("g-1.0", {{"a.txt", "one"}});
  serve_version("g-1.1", {{"a.txt", "one dot one"}});
  start();
  ASSERT_TRUE(install(7, "g-1.0", "1.0"));
  // Enters game 7 among the running games between the two installations, so only the update sees
  // it as running.
  run([](app::AppState& s) -> boost::asio::awaitable<void> {
    auto games = co_await s.running_games->lock();
    (*games)[7] = 99;
  }(state()));
  ASSERT_TRUE(install(7, "g-1.1", "1.1"));

  EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "one");
  // The record moves on to 1.1 all the same; the folder 1.0 stays on disk without a record of its
  // own.
  EXPECT_EQ(on_disk().installs, std::vector{record(7, "g-1.1", "1.1", downloads() / "1.1")});
}

TEST_F(InstallTest, ReinstallOfTheSameFolderRemovesNothingElse) {
  serve_version("g-1.0", {{"a.txt", "first"}, {"gone-later.txt", "x"}});
  start();
  ASSERT_TRUE(install(7, "g-1.0", "1.0"));
  // A folder that belongs to no version stands beside the installed one, to show that a
  // reinstallation clears only what it replaces.
  fs::create_directories(downloads() / "saves");
  // Serving the slug again replaces its manifest, which no longer lists gone-later.txt. That file
  // must disappear, which shows that the folder is replaced as a whole and new files are not
  // copied over old ones.
  serve_version("g-1.0", {{"a.txt", "second"}});
  ASSERT_TRUE(install(7, "g-1.0", "1.0"));

  EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "second");
  EXPECT_FALSE(fs::exists(downloads() / "1.0/gone-later.txt"));
  EXPECT_TRUE(fs::exists(downloads() / "saves"));
  EXPECT_FALSE(fs::exists(staging("1.0.old")));
  EXPECT_EQ(on_disk().installs, std::vector{record(7, "g-1.0", "1.0", downloads() / "1.0")});
}

TEST_F(InstallTest, AnotherGamesVersionFolderIsNotOverwritten) {
  serve_version("a-1.0", {{"a.txt", "game seven"}});
  serve_version("b-1.0", {{"a.txt", "game eight"}});
  start();
  ASSERT_TRUE(install(7, "a-1.0", "1.0"));
  // The folder comes from the version name alone, so "1.0" of game 8 would land on "1.0" of game
  // 7.
  EXPECT_EQ(install(8, "b-1.0", "1.0"), std::unexpected(std::string(kFolderOfAnotherGame)));

  EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "game seven");
  EXPECT_FALSE(fs::exists(staging("1.0")));
  EXPECT_EQ(on_disk().installs, std::vector{record(7, "a-1.0", "1.0", downloads() / "1.0")});
}

TEST_F(InstallTest, RefusedManifestsTouchNothing) {
  serve_manifest("empty", "[]");
  serve_version("bad-name", {{"a.txt", "a"}});
  // Each size is valid by itself, but the first is the largest int64_t, so adding the 1 of the
  // second would overflow the total.
  serve_manifest("too-big", R"([{"fileName":"a","hash":"00","size":9223372036854775807},
                                {"fileName":"b","hash":"00","size":1}])");
  serve_manifest("no-hash", R"([{"fileName":"a","hash":"00","size":1},{"fileName":"b","size":1}])");
  start();
  struct Case {
    std::string slug, name, error;
  };
  // Two rows have a good manifest and fail on the version name only: "../1.0" would leave the
  // download directory, and ".staging" is the folder that holds unfinished downloads.
  const Case cases[] = {
      {"empty", "1.0", "Manifest ist leer"},
      {"bad-name", "../1.0", "Manifest enthält einen ungültigen Versionsnamen"},
      {"bad-name", ".staging", "Manifest enthält einen ungültigen Versionsnamen"},
      {"too-big", "1.0", "Manifest ist ungültig"},
      {"no-hash", "1.0", "Manifest entry is missing a hash"},
      {"unknown", "1.0", "API request failed with status 404 Not Found: no such version"},
  };
  for (const auto& c : cases) {
    auto got = install(7, c.slug, c.name);
    ASSERT_FALSE(got.has_value()) << c.slug;
    EXPECT_EQ(got.error(), c.error);
  }
  // Not even the .staging folder may have been created, so these refusals come before the first
  // change on disk.
  EXPECT_TRUE(fs::is_empty(downloads()));
  EXPECT_FALSE(fs::exists(config_json()));
  EXPECT_TRUE(file_requests().empty());
}

TEST_F(InstallTest, ABadThirdFileNameFailsAfterTwoFilesReachedStaging) {
  // Read with the backslash as a separator, the third name is ../x, which from .staging/1.0 would
  // lead to .staging/x. The check further down looks at exactly that place.
  serve_version("g-1.0", {{"a.txt", "a"}, {"sub/b.txt", "b"}, {"..\\x", "x"}});
  start();
  RemovalWitness files;
  auto got = install(7, "g-1.0", "1.0", files);
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "Manifest enthält einen ungültigen Dateipfad");
  // Both files were in staging when the failure took the folder away.
  EXPECT_EQ(files.removed, (std::map<std::pair<fs::path, std::string>, std::string>{
                               {{staging("1.0"), "a.txt"}, "a"}, {{staging("1.0"), "sub/b.txt"}, "b"}}));
  EXPECT_FALSE(fs::exists(staging("1.0")));
  EXPECT_FALSE(fs::exists(downloads() / "1.0"));
  EXPECT_FALSE(fs::exists(downloads() / ".staging/x"));
  // The bad name was never requested; only the two files before it were.
  EXPECT_EQ(file_requests().size(), 2u);
}

TEST_F(InstallTest, AFailedDownloadGivesItsSpaceBackAndKeepsTheInstalledVersion) {
  serve_version("g-1.0", {{"a.txt", "installed"}});
  serve_version("bad-hash", {{"a.txt", "a"}, {"b.txt", "b"}});
  // "B" is one byte long like "b", so the size is right and only the checksum can fail.
  serve_file("bad-hash", "b.txt", "B");
  // A file where the next file's folder must go stands in for a disk that refuses writes.
  serve_version("no-room", {{"a.txt", "a"}, {"a.txt/b.txt", "b"}});
  serve_version("stalled", {{"a.txt", "a"}, {"big.bin", std::string(100'000, 'x')}});
  on_file([](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] != "stalled" || req.get_param_value("path") != "big.bin") return false;
    res.set_content_provider(100'000, "application/octet-stream",
                             [](size_t offset, size_t, httplib::DataSink& sink) {
                               if (offset > 0) return false;  // the connection drops after the first piece
                               sink.write(std::string(4'000, 'x').data(), 4'000);
                               return true;
                             });
    return true;
  });
  start();
  ASSERT_TRUE(install(7, "g-1.0", "1.0"));
  // The texts are compared as beginnings, because the last two go on with a reason that comes from
  // the system or the connection.
  const std::pair<std::string, std::string> cases[] = {
      {"bad-hash", "Prüfsumme von b.txt stimmt nicht mit dem Manifest überein"},
      {"no-room", "Download-Verzeichnis konnte nicht erstellt werden: "},
      {"stalled", "Download von big.bin abgebrochen: "},
  };
  for (const auto& [slug, error] : cases) {
    auto got = install(7, slug, "1.0");
    ASSERT_FALSE(got.has_value()) << slug;
    EXPECT_TRUE(got.error().starts_with(error)) << slug << ": " << got.error();
    EXPECT_FALSE(fs::exists(staging("1.0"))) << slug;
    EXPECT_TRUE(fs::is_directory(downloads() / ".staging")) << slug;
    EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "installed") << slug;
    EXPECT_EQ(on_disk().installs, std::vector{record(7, "g-1.0", "1.0", downloads() / "1.0")});
  }
}

TEST_F(InstallTest, BodiesOfTheWrongLength) {
  const std::string first(600, 'a'), second(900, 'b');
  // The digest is that of all 1,500 bytes sent, so the announced size of 1,000 is the only thing
  // wrong with this body.
  serve_manifest("long",
                 R"([{"fileName":"data.bin","hash":")" + sha256_of(first + second) + R"(","size":1000}])");
  serve_manifest("short", R"([{"fileName":"data.bin","hash":"00","size":1000}])");
  serve_manifest("broken", R"([{"fileName":"data.bin","hash":"00","size":1000}])");
  // This body is complete with its 400 bytes, so the transfer ends normally and the size check
  // reports it. The "broken" version also delivers 400 bytes but had announced 1,000, and so
  // counts as an aborted download.
  serve_file("short", "data.bin", std::string(400, 's'));
  on_file([&](const httplib::Request& req, httplib::Response& res) {
    const std::string slug = req.matches[1];
    if (slug == "long") {
      // A chunked answer announces no length, so the client can find the excess only while
      // reading. The wait makes sure the first 600 bytes are on disk before the 900 that pass the
      // limit are sent.
      res.set_chunked_content_provider("application/octet-stream", [&](size_t, httplib::DataSink& sink) {
        sink.write(first.data(), first.size());
        wait_for_file_size(staging("1.0") / "data.bin", first.size());
        sink.write(second.data(), second.size());
        sink.done();
        return true;
      });
      return true;
    }
    if (slug == "broken") {
      res.set_content_provider(1000, "application/octet-stream",
                               [](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset > 0)
                                   return false;  // breaks the connection after 400 of 1000 bytes
                                 sink.write(std::string(400, 'x').data(), 400);
                                 return true;
                               });
      return true;
    }
    return false;
  });
  start();

  RemovalWitness files;
  auto long_body = install(7, "long", "1.0", files);
  ASSERT_FALSE(long_body.has_value());
  EXPECT_EQ(long_body.error(), "data.bin hat eine unerwartete Größe (1500 statt 1000 Bytes)");
  // Just the first piece was on disk when the folder was removed: the second would have brought
  // the file to 1,500 bytes and was not written, although the error counts it.
  EXPECT_EQ((files.removed[{staging("1.0"), "data.bin"}]), first);

  auto short_body = install(7, "short", "1.0");
  ASSERT_FALSE(short_body.has_value());
  EXPECT_EQ(short_body.error(), "data.bin hat eine unerwartete Größe (400 statt 1000 Bytes)");

  auto broken = install(7, "broken", "1.0");
  ASSERT_FALSE(broken.has_value());
  EXPECT_TRUE(broken.error().starts_with("Download von data.bin abgebrochen: ")) << broken.error();
  EXPECT_FALSE(fs::exists(downloads() / "1.0"));
}

TEST_F(InstallTest, ProgressOncePerMebibyteWritten) {
  const std::string big(3'000'000, 'p'), small(1'000'000, 'q');
  serve_version("big", {{"big.bin", big}});
  serve_version("small", {{"small.bin", small}});
  // 65,536-byte pieces, each sent once the client has written the one before.
  on_file([&](const httplib::Request& req, httplib::Response& res) {
    const std::string slug = req.matches[1];
    const std::string* body = slug == "big" ? &big : &small;
    // The path is built from the slug alone, so the installations below must use the slug as the
    // version name too.
    const fs::path written = staging(slug) / (slug + ".bin");
    res.set_chunked_content_provider("application/octet-stream",
                                     [body, written](size_t, httplib::DataSink& sink) {
                                       for (size_t at = 0; at < body->size(); at += 65'536) {
                                         const size_t n = std::min<size_t>(65'536, body->size() - at);
                                         sink.write(body->data() + at, n);
                                         // Without this wait several pieces could reach the client
                                         // as one, and the reported counts would no longer fall on
                                         // exact mebibytes.
                                         wait_for_file_size(written, at + n);
                                       }
                                       sink.done();
                                       return true;
                                     });
    return true;
  });
  start();
  ASSERT_TRUE(install(1, "big", "big"));
  // 16 pieces of 65,536 bytes make exactly 1,048,576, so the messages come after pieces 16 and 32.
  // A third would need 3,145,728 bytes, more than the file has.
  EXPECT_EQ(progress(), (std::vector<InstallProgress>{{1'048'576, 3'000'000}, {2'097'152, 3'000'000}}));
  ASSERT_TRUE(install(2, "small", "small"));
  // Still the two messages of the first installation, since 1,000,000 bytes never reach a
  // mebibyte.
  EXPECT_EQ(progress().size(), 2u);
}

TEST_F(InstallTest, FailedRequestsGiveThePlayersText) {
  serve_version("g-1.0", {{"a.txt", "a"}, {"b.txt", "b"}});
  on_file([](const httplib::Request& req, httplib::Response& res) {
    if (req.get_param_value("path") != "b.txt") return false;
    res.status = 401;
    return true;
  });
  start();
  auto got = install(7, "g-1.0", "1.0");
  ASSERT_FALSE(got.has_value());
  EXPECT_EQ(got.error(), "Sitzung abgelaufen. Bitte melde dich erneut an.");
  EXPECT_FALSE(fs::exists(staging("1.0") / "b.txt"));  // no file before a success answer
}

TEST_F(InstallTest, ASecondInstallationOfTheGameOrIntoTheFolderIsRefused) {
  serve_version("g-1.0", {{"a.txt", "a"}});
  // `requested` tells the test that the first installation is in the middle of its download, and
  // `release` lets that download go on. A promise can be set only once, so the hook must see a
  // single file request, which is why the version has one file.
  std::promise<void> requested, release;
  // A shared future can be copied, which the hook needs because std::function accepts only
  // copyable callables.
  auto released = release.get_future().share();
  on_file([&, released](const httplib::Request&, httplib::Response&) {
    requested.set_value();
    released.wait();
    return false;
  });
  start();
  // Runs on a thread of its own because install() blocks until the end, and this one cannot end
  // before the test releases it.
  auto first = std::async(std::launch::async, [&] { return install(7, "g-1.0", "1.0"); });
  requested.get_future().wait();

  for (int64_t game : {7, 8}) {  // the same game, then another game into the same folder
    auto second = install(game, "g-1.0", "1.0");
    ASSERT_FALSE(second.has_value());
    EXPECT_EQ(second.error(), "Diese Version wird bereits installiert.");
  }
  release.set_value();
  EXPECT_TRUE(first.get());
  EXPECT_EQ(read_file(downloads() / "1.0/a.txt"), "a");
  // The refused attempts asked for no file, so the first installation's request is still the only
  // one.
  EXPECT_EQ(file_requests().size(), 1u);
  // Claims end with the installation.
  on_file(nullptr);
  // Works only with the hook taken away first, as a further request would set `requested` a second
  // time and throw.
  EXPECT_TRUE(install(7, "g-1.0", "1.0"));
}

}  // namespace
}  // namespace quorvel::games

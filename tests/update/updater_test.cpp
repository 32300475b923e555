#include "update/updater.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "runtime/runtime.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"
#include "update/address.hpp"
#include "update/minisign_keys.hpp"

namespace quorvel::update::testing {
namespace {

using quorvel::testing::read_file;
using quorvel::testing::TempDir;
using quorvel::testing::TestServer;
using quorvel::testing::write_file;

const std::string kNewBuild = std::string(100'000, 'n') + "new launcher";
const std::string kOldBuild = "old launcher";

// A feed and its package on a real server, an AppImage to replace, and the key that signs.
class UpdaterRoad : public ::testing::Test {
 protected:
  TempDir dir;
  MinisignKey key{dir.path(), "release"};
  TestServer server;
  std::string feed_version = "0.13.0";
  std::string served_package = kNewBuild;
  std::string signature;
  std::filesystem::path image = dir / "Quorvel.AppImage";
  runtime::Runtime rt{2, 2};

  void SetUp() override {
    write_file(dir / "signed.bin", kNewBuild);
    signature = key.sign(dir / "signed.bin");
    write_file(image, kOldBuild);
    chmod(image.c_str(), 0755);
    server.server().Get("/downloads/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      nlohmann::json feed = {
          {"version", feed_version},
          {"notes", "Neu: *Updates*"},
          {"pub_date", "2026-12-24T10:00:00Z"},
          {"platforms",
           {{"windows-x86_64-nsis", {{"url", "https://example.org/x.exe"}, {"signature", "x"}}},
            {"linux-x86_64-appimage", {{"url", server.base_url() + "/pkg"}, {"signature", signature}}},
            {"linux-x86_64-deb", {{"url", server.base_url() + "/deb"}, {"signature", signature}}}}}};
      res.set_content(feed.dump(), "application/json");
    });
    server.server().Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served_package, "application/octet-stream");
    });
    server.start();
  }

  Updater updater(std::string kind = "appimage", std::string endpoint = {}) {
    auto client = api::HttpClient::create({});
    return Updater(*client,
                   UpdaterConfig{
                       .endpoint = endpoint.empty() ? server.base_url() + "/downloads/latest.json" : endpoint,
                       .public_key = key.public_key_setting(),
                       .running = *context::parse_semver("0.12.0"),
                       .target = {.kind = kind, .appimage = image},
                       .work = dir.path(),
                   });
  }

  std::expected<void, std::string> install(Updater& u, std::vector<std::string>* events = nullptr) {
    auto found = rt.block_on(u.check());
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(std::string("no update"));
    DownloadEvents sink;
    if (events) {
      sink.started = [events](std::optional<uint64_t> n) {
        events->push_back("Started " + (n ? std::to_string(*n) : "-"));
      };
      sink.progress = [events](uint64_t) {
        if (events->back() != "Progress") events->push_back("Progress");
      };
      sink.finished = [events] { events->push_back("Finished"); };
    }
    return rt.block_on(u.download_and_install(**found, sink));
  }

  // Only the image itself may be left: the private download folder is gone.
  void expect_no_leftovers() {
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("quorvel-update-")) << entry.path();
      EXPECT_FALSE(entry.path().filename().string().starts_with(".Quorvel")) << entry.path();
    }
  }
};

TEST_F(UpdaterRoad, FindsTheNewerReleaseAndReplacesTheImageWithTheVerifiedBytes) {
  auto u = updater();
  auto found = rt.block_on(u.check());
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, "0.13.0");
  EXPECT_EQ((*found)->notes, "Neu: *Updates*");

  std::vector<std::string> events;
  auto done = install(u, &events);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(image), kNewBuild);
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(events, (std::vector<std::string>{"Started " + std::to_string(kNewBuild.size()), "Progress",
                                              "Finished"}));
  expect_no_leftovers();
}

TEST_F(UpdaterRoad, RefusesABadPackageAndLeavesTheOldImage) {
  MinisignKey stranger{dir.path(), "stranger"};
  write_file(dir / "other.bin", "something else");
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* expected;
  } cases[] = {
      {"one changed byte", [&] { served_package[5] = 'X'; }, "das Paket passt nicht zur Signatur"},
      {"another key", [&] { signature = stranger.sign(dir / "signed.bin"); }, "mit einem anderen Schlüssel"},
      {"another file's signature", [&] { signature = key.sign(dir / "other.bin"); },
       "das Paket passt nicht zur Signatur"},
      {"truncated signature", [&] { signature.resize(signature.size() - 40); }, "Signatur ungültig"},
      {"truncated package", [&] { served_package.resize(1000); }, "das Paket passt nicht zur Signatur"},
  };
  const std::string good_signature = signature;
  for (const auto& c : cases) {
    served_package = kNewBuild;
    signature = good_signature;
    c.arrange();
    auto u = updater();
    auto done = install(u);
    ASSERT_FALSE(done) << c.name;
    EXPECT_NE(done.error().find(c.expected), std::string::npos) << c.name << ": " << done.error();
    EXPECT_EQ(read_file(image), kOldBuild) << c.name;
    expect_no_leftovers();
  }
}

TEST_F(UpdaterRoad, AVersionThatIsNotNewerIsNoUpdate) {
  for (const char* version : {"0.12.0", "0.11.9", "0.12.0-rc.1"}) {
    feed_version = version;
    auto u = updater();
    auto found = rt.block_on(u.check());
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_FALSE(*found) << version;
  }
  EXPECT_EQ(read_file(image), kOldBuild);
}

TEST_F(UpdaterRoad, AnInsecureFeedIsNeverAsked) {
  auto u = updater("appimage", "http://downloads.example.org/downloads/latest.json");
  auto found = rt.block_on(u.check());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(),
            "unsichere Adresse abgelehnt (nur https): http://downloads.example.org/downloads/latest.json");
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterRoad, WithoutAUsableKeyThereIsNeverAnUpdate) {
  for (const char* setting : {"", "bm90IGEga2V5"}) {
    auto client = api::HttpClient::create({});
    Updater u(*client, UpdaterConfig{.endpoint = server.base_url() + "/downloads/latest.json",
                                     .public_key = setting,
                                     .running = *context::parse_semver("0.12.0"),
                                     .target = {.kind = "appimage", .appimage = image},
                                     .work = dir.path()});
    auto found = rt.block_on(u.check());
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(*found);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterRoad, ABuildThatCannotReplaceItselfIsToldButNeverInstalls) {
  auto u = updater("other");
  auto found = rt.block_on(u.check());
  ASSERT_TRUE(found && *found);
  EXPECT_FALSE((*found)->package);
  auto done = rt.block_on(u.download_and_install(**found, {}));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Diese Installation aktualisiert sich nicht selbst.");
  EXPECT_EQ(read_file(image), kOldBuild);
}

TEST_F(UpdaterRoad, ADebPackageGoesToDpkgThroughTheElevatorAsOneFixedCommand) {
  served_package = kNewBuild;
  server.server().Get("/deb", [this](const httplib::Request&, httplib::Response& res) {
    res.set_content(served_package, "application/vnd.debian.binary-package");
  });
  // Stands in for pkexec: records its arguments and the file it was handed.
  const auto elevate = dir / "elevate";
  write_file(elevate, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "args").string() + "'\ncp \"$3\" '" +
                          (dir / "installed").string() + "'\n");
  chmod(elevate.c_str(), 0755);
  auto client = api::HttpClient::create({});
  Updater u(*client, UpdaterConfig{.endpoint = server.base_url() + "/downloads/latest.json",
                                   .public_key = key.public_key_setting(),
                                   .running = *context::parse_semver("0.12.0"),
                                   .target = {.kind = "deb", .elevate = elevate.string()},
                                   .work = dir.path()});
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  const std::string args = read_file(dir / "args");
  EXPECT_TRUE(args.starts_with("/usr/bin/dpkg\n-i\n" + dir.path().string() + "/quorvel-update-")) << args;
  EXPECT_TRUE(args.ends_with("/update.deb\n")) << args;
  EXPECT_EQ(read_file(dir / "installed"), kNewBuild);
}

TEST(FetchAddress, HttpsEverywherePlainHttpOnlyToThisMachine) {
  for (const char* ok : {"https://downloads.quorvel.com/downloads/latest.json", "http://127.0.0.1:8080/x",
                         "http://127.1.2.3/x", "http://localhost:1/x", "http://[::1]:9/x"}) {
    EXPECT_TRUE(check_fetch_address(ok)) << ok;
  }
  for (const char* bad :
       {"http://downloads.quorvel.com/x", "http://128.0.0.1/x", "http://127.0.0.1.example.org/x",
        "ftp://127.0.0.1/x", "file:///tmp/x", "not a url"}) {
    EXPECT_FALSE(check_fetch_address(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel::update::testing

/*
 * Drives the updater from the feed to the installed package against a real server on this machine.
 * The fixture's routes answer from its members, so a case changes the version, package, signature
 * or address, builds an Updater and runs install, which checks the feed and then downloads.
 * Afterwards it reads the error text, the image on disk and, where it matters, the requests that
 * arrived. The Debian cases put a shell script in the elevator's place and read what it was given
 * from files. The final test checks addresses without any server.
 */
#include "update/updater.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "runtime/runtime.hpp"
#include "support/bare_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"
#include "update/address.hpp"
#include "update/minisign_keys.hpp"

namespace quorvel::update::testing {
namespace {

namespace fs = std::filesystem;
using quorvel::testing::BareServer;
using quorvel::testing::read_file;
using quorvel::testing::TempDir;
using quorvel::testing::TestServer;
using quorvel::testing::write_file;

// 100,012 bytes, and different from kOldBuild, so reading the image tells whether it was replaced.
const std::string kNewBuild = std::string(100'000, 'n') + "new launcher";
const std::string kOldBuild = "old launcher";
// The names under which the feed lists the packages. A signature's trusted comment must carry the
// same name.
constexpr const char* kAppImageKey = "linux-x86_64-appimage";
constexpr const char* kDebKey = "linux-x86_64-deb";

// The descriptors of package memory this process holds: none once an update has ended.
std::vector<int> package_fds() {
  std::vector<int> fds;
  // /proc/self/fd lists the descriptors of the whole process, so a package held by another thread
  // is counted too.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code ec;
    // A memory file's link reads "/memfd:" and its name, followed by " (deleted)", hence the
    // comparison of the start only. A descriptor that is gone by now gives an empty path and is
    // passed over.
    if (fs::read_symlink(entry.path(), ec).string().starts_with("/memfd:quorvel-update")) {
      fds.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return fds;
}
int open_packages() { return static_cast<int>(package_fds().size()); }

// A feed and its package on a real server, an AppImage to replace, and the key that signs.
class UpdaterRoad : public ::testing::Test {
 protected:
  TempDir dir;
  MinisignKey key{dir.path(), "release"};
  TestServer server;
  std::string feed_version = "0.13.0";
  // Served by /pkg and /deb alike. It is separate from signed.bin, so a case can change what is
  // sent without touching what was signed.
  std::string served_package = kNewBuild;
  std::string signature;
  std::string package_url;  // the feed's address of the AppImage, /pkg unless set
  fs::path image = dir / "Quorvel.AppImage";
  // Declared last and so destroyed first, while the server and the strings its routes read still
  // exist.
  runtime::Runtime rt{2, 2};

  void SetUp() override {
    write_file(dir / "signed.bin", kNewBuild);
    // Bound to 0.13.0 and the AppImage key. A test that changes the version or the kind of package
    // has to sign again.
    signature = key.sign_release(dir / "signed.bin", "0.13.0", kAppImageKey);
    write_file(image, kOldBuild);
    chmod(image.c_str(), 0755);
    // The feed is put together for each request from the members as they are then, so a test can
    // change them after the server has started. The signature is listed for both Linux packages,
    // whichever of them it was made for.
    server.server().Get("/downloads/latest.json", [this](const httplib::Request&, httplib::Response& res) {
      nlohmann::json feed = {
          {"version", feed_version},
          {"notes", "Neu: *Updates*"},
          {"pub_date", "2026-12-24T10:00:00Z"},
          {"platforms",
           {{"windows-x86_64-nsis", {{"url", "https://example.org/x.exe"}, {"signature", "x"}}},
            {kAppImageKey,
             {{"url", package_url.empty() ? server.base_url() + "/pkg" : package_url},
              {"signature", signature}}},
            {kDebKey, {{"url", server.base_url() + "/deb"}, {"signature", signature}}}}}};
      res.set_content(feed.dump(), "application/json");
    });
    server.server().Get("/pkg", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served_package, "application/octet-stream");
    });
    server.server().Get("/deb", [this](const httplib::Request&, httplib::Response& res) {
      res.set_content(served_package, "application/vnd.debian.binary-package");
    });
    // Comes after the routes, which have to be registered before the server starts.
    server.start();
  }

  // The running version is 0.12.0, one step behind the feed's 0.13.0, so by default there is an
  // update. An empty endpoint means the fixture's own feed.
  UpdaterConfig config(std::string kind = "appimage", std::string endpoint = {}) {
    return UpdaterConfig{
        .endpoint = endpoint.empty() ? server.base_url() + "/downloads/latest.json" : endpoint,
        .public_key = key.public_key_setting(),
        .running = *context::parse_semver("0.12.0"),
        .target = {.kind = kind, .appimage = image},
    };
  }

  Updater updater(std::string kind = "appimage", std::string endpoint = {}) {
    return updater(config(std::move(kind), std::move(endpoint)));
  }
  Updater updater(UpdaterConfig c) { return Updater(*api::HttpClient::create({}), std::move(c)); }

  // Runs both halves as the launcher would: check, then download and install what was found. A
  // failed check and a missing update come back as errors as well, so a case needs to look at one
  // result only. "no update" is this helper's own text and not the updater's.
  std::expected<void, std::string> install(Updater& u, std::vector<std::string>* events = nullptr) {
    auto found = rt.block_on(u.check());
    if (!found) return std::unexpected(found.error());
    if (!*found) return std::unexpected(std::string("no update"));
    DownloadEvents sink;
    if (events) {
      // The length is absent when the server announced none; it is then written as "-".
      sink.started = [events](std::optional<uint64_t> n) {
        events->push_back("Started " + (n ? std::to_string(*n) : "-"));
      };
      sink.progress = [events](uint64_t) {
        // How many pieces a download arrives in depends on the reads, so progress reports in a row
        // count as one. back() needs a non-empty list: the started event has to come before any
        // progress.
        if (events->back() != "Progress") events->push_back("Progress");
      };
      sink.finished = [events] { events->push_back("Finished"); };
    }
    // block_on returns when the install has ended, so the sink and the release it refers to
    // outlive their use.
    return rt.block_on(u.download_and_install(**found, sink));
  }

  size_t package_requests() const {
    size_t n = 0;
    // Counts the AppImage's own path. Requests for the feed, for /deb and for routes added by a
    // test do not count.
    for (const auto& r : server.requests()) n += r.path == "/pkg";
    return n;
  }

  // Only what the test made may be left: no copy beside the image, no package memory.
  void expect_no_leftovers(const std::string& name = {}) {
    // Looks at the direct children of dir and not into subfolders. The image itself passes, since
    // its name has no leading dot.
    for (const auto& entry : fs::directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.path().filename().string().starts_with("quorvel-update-")) << name << entry.path();
      EXPECT_FALSE(entry.path().filename().string().starts_with(".Quorvel")) << name << entry.path();
    }
    EXPECT_EQ(open_packages(), 0) << name;
  }
};

TEST_F(UpdaterRoad, FindsTheNewerReleaseAndReplacesTheImageWithTheVerifiedBytes) {
  // check runs twice in this test: here to look at the release it finds, and once more inside
  // install.
  auto u = updater();
  auto found = rt.block_on(u.check());
  ASSERT_TRUE(found) << found.error();
  ASSERT_TRUE(*found);
  EXPECT_EQ((*found)->version, "0.13.0");
  EXPECT_EQ((*found)->notes, "Neu: *Updates*");
  EXPECT_EQ((*found)->platform_key, kAppImageKey);

  std::vector<std::string> events;
  auto done = install(u, &events);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(image), kNewBuild);
  struct stat st {};
  ASSERT_EQ(stat(image.c_str(), &st), 0);
  // The new file must keep the 0755 that SetUp gave the old one, or the launcher could no longer
  // be started.
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(events, (std::vector<std::string>{"Started " + std::to_string(kNewBuild.size()), "Progress",
                                              "Finished"}));
  expect_no_leftovers();
}

TEST_F(UpdaterRoad, RefusesABadPackageAndLeavesTheOldImage) {
  // A valid key pair that the updater was not configured with.
  MinisignKey stranger{dir.path(), "stranger"};
  write_file(dir / "other.bin", "something else");
  // arrange changes the fixture's members, which the routes read on the next request. In the last
  // case the server announces the 1000 bytes it really sends, so the download itself succeeds and
  // the signature has to catch the missing rest.
  const struct {
    const char* name;
    std::function<void()> arrange;
    const char* expected;
  } cases[] = {
      {"one changed byte", [&] { served_package[5] = 'X'; }, "das Paket passt nicht zur Signatur"},
      {"another key", [&] { signature = stranger.sign_release(dir / "signed.bin", "0.13.0", kAppImageKey); },
       "mit einem anderen Schlüssel"},
      {"another file's signature",
       [&] { signature = key.sign_release(dir / "other.bin", "0.13.0", kAppImageKey); },
       "das Paket passt nicht zur Signatur"},
      {"truncated signature", [&] { signature.resize(signature.size() - 40); }, "Signatur ungültig"},
      {"truncated package", [&] { served_package.resize(1000); }, "das Paket passt nicht zur Signatur"},
  };
  // Kept aside because four of the cases change or replace the member; the loop puts it back
  // before each case.
  const std::string good_signature = signature;
  for (const auto& c : cases) {
    served_package = kNewBuild;
    signature = good_signature;
    c.arrange();
    auto u = updater();
    auto done = install(u);
    ASSERT_FALSE(done) << c.name;
    EXPECT_NE(done.error().find(c.expected), std::string::npos) << c.name << ": " << done.error();
    // A refusal has to come before the image is touched, so the old bytes are still there in full.
    EXPECT_EQ(read_file(image), kOldBuild) << c.name;
    expect_no_leftovers(c.name);
  }
}

// The trusted comment binds the signature to one version and one package of the feed;
// anything else is refused before a byte of the package is fetched.
TEST_F(UpdaterRoad, ASignatureForAnotherReleaseOrRoadIsRefusedBeforeTheDownload) {
  const auto signed_file = dir / "signed.bin";
  // In the first case the feed claims 99.0.0, which passes as newer, but the signature was made
  // for 0.0.1. A second version token is not ignored either: 0.13.0 followed by 0.0.1 is refused
  // for the 0.0.1. Tokens end at a space or tab, so with a comma between them everything after
  // "version:" is read as the version.
  const struct {
    const char* name;
    std::string feed_version;
    std::string trusted_comment;  // empty: minisign's own comment, no tokens
    std::string expected;
  } cases[] = {
      {"an older signed version listed as newer", "99.0.0", "version:0.0.1 platform:linux-x86_64-appimage",
       "Signatur gehört zu Version 0.0.1, nicht 99.0.0"},
      {"a version that only starts alike", "0.13.0", "version:0.13.0.1 platform:linux-x86_64-appimage",
       "Signatur gehört zu Version 0.13.0.1, nicht 0.13.0"},
      {"two versions", "0.13.0", "version:0.13.0 platform:linux-x86_64-appimage version:0.0.1",
       "Signatur gehört zu Version 0.0.1, nicht 0.13.0"},
      {"signed for the Debian road", "0.13.0", "version:0.13.0 platform:linux-x86_64-deb",
       "Signatur gehört nicht zu diesem Paket (linux-x86_64-appimage)"},
      {"signed for another platform", "0.13.0", "version:0.13.0 platform:linux-aarch64-appimage",
       "Signatur gehört nicht zu diesem Paket (linux-x86_64-appimage)"},
      {"no platform token", "0.13.0", "version:0.13.0",
       "Signatur gehört nicht zu diesem Paket (linux-x86_64-appimage)"},
      {"no tokens at all", "0.13.0", "", "Signatur nennt keine Version, erwartet wird 0.13.0"},
      {"tokens glued together", "0.13.0", "version:0.13.0,platform:linux-x86_64-appimage",
       "Signatur gehört zu Version 0.13.0,platform:linux-x86_64-appimage, nicht 0.13.0"},
  };
  for (const auto& c : cases) {
    feed_version = c.feed_version;
    // The signature is genuine for the served bytes and made with the right key, so nothing but
    // the trusted comment can cause the refusal.
    signature = key.sign(signed_file, false, c.trusted_comment);
    // The server's record grows over all cases, so the count is compared with the one before and
    // not with zero.
    const size_t before = package_requests();
    auto u = updater();
    auto done = install(u);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error(), c.expected) << c.name;
    EXPECT_EQ(package_requests(), before) << c.name << ": the package was fetched";
    EXPECT_EQ(read_file(image), kOldBuild) << c.name;
    expect_no_leftovers(c.name);
  }
}

TEST_F(UpdaterRoad, TheTokensMayStandAmongOthersSeparatedBySpacesOrTabs) {
  // The order of the tokens, two spaces in a row and words without meaning to the updater must not
  // matter.
  for (const char* comment :
       {"timestamp:1766800000\tfile:Quorvel.AppImage\tversion:0.13.0\tplatform:linux-x86_64-appimage",
        "platform:linux-x86_64-appimage  version:0.13.0 hashed"}) {
    // The round before has installed the new build. Without this the final comparison would hold
    // even if nothing were written.
    write_file(image, kOldBuild);
    signature = key.sign(dir / "signed.bin", false, comment);
    auto u = updater();
    auto done = install(u);
    ASSERT_TRUE(done) << comment << ": " << done.error();
    EXPECT_EQ(read_file(image), kNewBuild) << comment;
  }
}

TEST_F(UpdaterRoad, AReleaseNotNewerThanTheRunningOneIsNeverInstalled) {
  // Signed for exactly the version offered, so the signature is no reason to refuse.
  signature = key.sign_release(dir / "signed.bin", "0.12.0", kAppImageKey);
  auto u = updater();
  // Built by hand because check does not return a release that is not newer. download_and_install
  // has to compare the versions itself.
  Release stale{"0.12.0", "", "", FeedPackage{server.base_url() + "/pkg", signature}, kAppImageKey};
  auto done = rt.block_on(u.download_and_install(stale, {}));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Version 0.12.0 ist nicht neuer als die laufende Version 0.12.0");
  // The refusal comes before the download.
  EXPECT_EQ(package_requests(), 0u);
  EXPECT_EQ(read_file(image), kOldBuild);
}

// A hostile feed can fill neither the disk nor the memory: the package is capped, a body
// may not outgrow what it announced, and the plain signature form has a small limit.
TEST_F(UpdaterRoad, APackageOverItsLimitIsStoppedAndLeavesNothing) {
  const std::string big(300'000, 'b');
  write_file(dir / "big.bin", big);
  const std::string big_prehashed = key.sign_release(dir / "big.bin", "0.13.0", kAppImageKey);
  // The last argument selects the plain form, which signs the file itself. It has a limit of its
  // own, below that of the package.
  const std::string big_plain = key.sign_release(dir / "big.bin", "0.13.0", kAppImageKey, true);
  // Announces far more than the real limit and would send it.
  server.server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
    // 2 << 30 is 2,147,483,648 bytes, twice the 1,073,741,824 that the updater allows by default.
    res.set_content_provider(size_t{2} << 30, "application/octet-stream",
                             [](size_t, size_t, httplib::DataSink& sink) {
                               const std::string block(64 * 1024, 'h');
                               return sink.write(block.data(), block.size());
                             });
  });
  // No length announced: only counting stops it.
  server.server().Get("/chunked", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_chunked_content_provider(
        "application/octet-stream", [&big](size_t offset, httplib::DataSink& sink) {
          // The offset counts what has been sent so far. 300,000 bytes go out as 18 blocks of
          // 16,384 and a last one of 5,088; the next call finds the offset at the end and closes
          // the body.
          if (offset >= big.size()) {
            sink.done();
            return true;
          }
          return sink.write(big.data() + offset, std::min<size_t>(16 * 1024, big.size() - offset));
        });
  });
  server.server().Get("/big", [&big](const httplib::Request&, httplib::Response& res) {
    res.set_content(big, "application/octet-stream");
  });
  // Says 10 bytes, then sends a chunked body of 100,000.
  std::string lying = "HTTP/1.1 200 OK\r\nContent-Length: 10\r\nTransfer-Encoding: chunked\r\n\r\n";
  // Chunk sizes are hexadecimal: 2710 is 10,000, so ten chunks make the 100,000 bytes.
  for (int i = 0; i < 10; ++i) lying += "2710\r\n" + std::string(10'000, 'l') + "\r\n";
  lying += "0\r\n\r\n";
  // Answers a single connection, which is enough for the one case that uses it: the feed still
  // comes from the fixture's server.
  BareServer liar(lying);

  // limits holds the cap for any package first and the cap for the plain form second; {} keeps the
  // defaults. /big announces its 300,000 bytes, so it can be refused by its head, while /chunked
  // announces nothing and has to be counted. The same 100,000 gives a different error text
  // depending on which of the two caps it is.
  const struct {
    const char* name;
    std::string url;
    std::string signature;
    PackageLimits limits;
    std::string expected;
  } cases[] = {
      {"announced over the real limit",
       server.base_url() + "/huge",
       big_prehashed,
       {},
       "Paket abgelehnt: größer als 1073741824 Bytes"},
      {"announced over a small limit",
       server.base_url() + "/big",
       big_prehashed,
       {100'000, kMaxPlainSignedBytes},
       "Paket abgelehnt: größer als 100000 Bytes"},
      {"growing past a small limit",
       server.base_url() + "/chunked",
       big_prehashed,
       {100'000, kMaxPlainSignedBytes},
       "Paket abgelehnt: größer als 100000 Bytes"},
      {"growing past its Content-Length",
       liar.base_url() + "/pkg",
       big_prehashed,
       {},
       "Paket abgelehnt: länger als angekündigt (10 Bytes)"},
      {"plain form over its limit",
       server.base_url() + "/chunked",
       big_plain,
       {kMaxPackageBytes, 100'000},
       "Signatur abgelehnt: die Signatur ohne Vorab-Hash ist nur für Pakete bis 100000 Bytes erlaubt"},
      {"plain form announced over its limit",
       server.base_url() + "/big",
       big_plain,
       {kMaxPackageBytes, 100'000},
       "Signatur abgelehnt: die Signatur ohne Vorab-Hash ist nur für Pakete bis 100000 Bytes erlaubt"},
  };
  for (const auto& c : cases) {
    package_url = c.url;
    signature = c.signature;
    auto cfg = config();
    // Each case builds its own updater, since the limits are part of the configuration it is
    // created with.
    cfg.limits = c.limits;
    auto u = updater(cfg);
    auto done = install(u);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error(), c.expected) << c.name;
    EXPECT_EQ(read_file(image), kOldBuild) << c.name;
    expect_no_leftovers(c.name);
  }

  // Within its limits each form installs.
  for (const std::string* sig : {&big_prehashed, &big_plain}) {
    package_url = server.base_url() + "/chunked";
    signature = *sig;
    auto cfg = config();
    // Both caps are exactly the package's 300,000 bytes: a limit counts as kept when it is just
    // reached.
    cfg.limits = {big.size(), big.size()};
    auto u = updater(cfg);
    auto done = install(u);
    ASSERT_TRUE(done) << done.error();
    EXPECT_EQ(read_file(image), big);
  }
}

TEST_F(UpdaterRoad, AVersionThatIsNotNewerIsNoUpdate) {
  // The same version, an older one, and a pre-release, which semantic versioning places before its
  // release: 0.12.0-rc.1 is older than the running 0.12.0.
  for (const char* version : {"0.12.0", "0.11.9", "0.12.0-rc.1"}) {
    feed_version = version;
    auto u = updater();
    auto found = rt.block_on(u.check());
    // Two layers: the outer value says that the check worked, the inner one is empty when there is
    // nothing to install.
    ASSERT_TRUE(found) << version << ": " << found.error();
    EXPECT_FALSE(*found) << version;
  }
  EXPECT_EQ(read_file(image), kOldBuild);
}

TEST_F(UpdaterRoad, AnInsecureFeedIsNeverAsked) {
  auto u = updater("appimage", "http://downloads.example.org/downloads/latest.json");
  auto found = rt.block_on(u.check());
  ASSERT_FALSE(found);
  // The configured address is refused as it stands. The same refusal after a redirect carries the
  // prefix "Update-Feed nicht erreichbar: ", as the next test shows.
  EXPECT_EQ(found.error(),
            "unsichere Adresse abgelehnt (nur https): http://downloads.example.org/downloads/latest.json");
  EXPECT_TRUE(server.requests().empty());
}

// Plain http is for this machine only, on every hop: a redirect from there to anywhere else
// is refused, one to another loopback address is followed.
TEST_F(UpdaterRoad, ARedirectOffLoopbackIsRefusedForTheFeedAndThePackage) {
  const std::string remote = "http://192.0.2.7/downloads/latest.json";
  server.server().Get("/feed-away",
                      [&](const httplib::Request&, httplib::Response& res) { res.set_redirect(remote); });
  server.server().Get("/pkg-away", [](const httplib::Request&, httplib::Response& res) {
    res.set_redirect("http://192.0.2.7/Quorvel.AppImage");
  });
  server.server().Get("/pkg-moved", [this](const httplib::Request&, httplib::Response& res) {
    // The same server under its other loopback name, so the redirect changes the host and yet
    // stays on this machine. It ends at /pkg with the regular package.
    res.set_redirect("http://localhost:" + std::to_string(server.port()) + "/pkg", 307);
  });

  // The first hop is the allowed loopback address; only the address it redirects to is refused.
  auto feed = updater("appimage", server.base_url() + "/feed-away");
  auto found = rt.block_on(feed.check());
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(),
            "Update-Feed nicht erreichbar: unsichere Adresse abgelehnt (nur https): " + remote);

  // The feed is the regular one again, and now the package's address leads away.
  package_url = server.base_url() + "/pkg-away";
  auto away = updater();
  auto refused = install(away);
  ASSERT_FALSE(refused);
  EXPECT_EQ(
      refused.error(),
      "Download fehlgeschlagen: unsichere Adresse abgelehnt (nur https): http://192.0.2.7/Quorvel.AppImage");
  EXPECT_EQ(read_file(image), kOldBuild);
  expect_no_leftovers();

  package_url = server.base_url() + "/pkg-moved";
  auto moved = updater();
  auto done = install(moved);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(image), kNewBuild);
}

TEST_F(UpdaterRoad, WithoutAUsableKeyThereIsNeverAnUpdate) {
  // An empty setting, and one that is not empty but holds no usable key.
  for (const char* setting : {"", "bm90IGEga2V5"}) {
    auto cfg = config();
    cfg.public_key = setting;
    auto u = updater(cfg);
    auto found = rt.block_on(u.check());
    // Not an error: the check succeeds and reports no update, and it does so without asking the
    // server for the feed.
    ASSERT_TRUE(found) << found.error();
    EXPECT_FALSE(*found);
  }
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(UpdaterRoad, ABuildThatCannotReplaceItselfIsToldButNeverInstalls) {
  // The feed has no package for this kind. The release is still reported, so the player can be
  // told of it, but its package is empty.
  auto u = updater("other");
  auto found = rt.block_on(u.check());
  ASSERT_TRUE(found && *found);
  EXPECT_FALSE((*found)->package);
  // Asked to install all the same, the updater refuses by itself and does not rely on the caller
  // having looked at package.
  auto done = rt.block_on(u.download_and_install(**found, {}));
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "Diese Installation aktualisiert sich nicht selbst.");
  EXPECT_EQ(read_file(image), kOldBuild);
}

// The image the AppImage road replaces, whatever $APPIMAGE is.
TEST_F(UpdaterRoad, TheImageIsReplacedInPlaceWithItsPermissionBitsOnly) {
  // The set-ID bits are dropped, so 04755 becomes 0755, and the owner's execute bit is added where
  // it is missing, so 0644 becomes 0744. The other permission bits stay as they were.
  const struct {
    const char* name;
    mode_t mode;
    mode_t expected;
  } modes[] = {
      {"plain", 0750, 0750},
      {"set-user-ID", 04755, 0755},
      {"set-group-ID", 02755, 0755},
      {"not executable", 0644, 0744},
  };
  for (const auto& m : modes) {
    write_file(image, kOldBuild);
    // Set after the write, because writing to a file can clear its set-ID bits.
    ASSERT_EQ(chmod(image.c_str(), m.mode), 0);
    auto u = updater();
    auto done = install(u);
    ASSERT_TRUE(done) << m.name << ": " << done.error();
    struct stat st {};
    ASSERT_EQ(stat(image.c_str(), &st), 0);
    // The mask 07777 takes in the set-ID bits; with 0777 a bit that was kept by mistake would go
    // unnoticed.
    EXPECT_EQ(st.st_mode & 07777, m.expected) << m.name;
    EXPECT_EQ(read_file(image), kNewBuild) << m.name;
  }
}

TEST_F(UpdaterRoad, ALinkAsTheImageStaysALinkAndItsTargetGetsTheNewBytes) {
  fs::create_directory(dir / "apps");
  const auto target = dir / "apps" / "Quorvel-0.12.0.AppImage";
  fs::rename(image, target);
  // Relative on purpose: the target is read from the link's own folder, and the text of the link
  // must come through the update unchanged.
  fs::create_symlink("apps/Quorvel-0.12.0.AppImage", image);
  auto u = updater();
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  EXPECT_TRUE(fs::is_symlink(image));
  EXPECT_EQ(fs::read_symlink(image), "apps/Quorvel-0.12.0.AppImage");
  EXPECT_EQ(read_file(target), kNewBuild);
  // expect_no_leftovers does not look into subfolders, so the target's folder is counted here: the
  // image must be its only entry, with no copy beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "apps"), fs::directory_iterator()), 1);
  expect_no_leftovers();
}

TEST_F(UpdaterRoad, AnImageThatIsNoFileIsRefusedWithItsRealCause) {
  fs::remove(image);
  // The first two name the path, since something other than a file stands there. For a missing
  // image the system's own message is handed on.
  const struct {
    const char* name;
    std::function<void()> arrange;
    std::string expected;
  } cases[] = {
      {"a directory", [&] { fs::create_directory(image); },
       "AppImage konnte nicht ersetzt werden: " + image.string() + " ist keine Datei"},
      {"a link to a directory",
       [&] {
         fs::create_directory(dir / "folder");
         fs::create_directory_symlink(dir / "folder", image);
       },
       "AppImage konnte nicht ersetzt werden: " + image.string() + " ist keine Datei"},
      {"missing", [] {}, "AppImage konnte nicht ersetzt werden: No such file or directory"},
  };
  for (const auto& c : cases) {
    std::error_code ec;
    // Clears away what the case before has made: remove takes an empty directory, and of a link it
    // takes the link and not the target. The error code absorbs the first round, where nothing is
    // left to remove.
    fs::remove(image, ec);
    c.arrange();
    auto u = updater();
    auto done = install(u);
    ASSERT_FALSE(done) << c.name;
    EXPECT_EQ(done.error(), c.expected) << c.name;
    expect_no_leftovers(c.name);
  }
}

// The Debian road: a script stands in for pkexec and records what it was given.
class DebRoad : public UpdaterRoad {
 protected:
  fs::path elevate = dir / "elevate";

  void SetUp() override {
    // Goes first: it writes signed.bin and fills signature with the AppImage one, which the next
    // line replaces. With that one the Debian package would be refused for its platform token.
    UpdaterRoad::SetUp();
    signature = key.sign_release(dir / "signed.bin", "0.13.0", kDebKey);
  }

  void elevator(const std::string& script) {
    // Writes the arguments it was given to args, one on each line and before anything else, so the
    // file also shows that the script ran at all.
    write_file(elevate, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + (dir / "args").string() + "'\n" + script);
    chmod(elevate.c_str(), 0755);
  }
  // Runs `body`, then copies the package it was given as dpkg would read it.
  void stand_in(const std::string& body) {
    // The arguments are the program, -i and the package's path, so $3 is the package. The copy
    // comes after `body` and therefore shows what dpkg would have read at that moment.
    elevator(body + "cp \"$3\" '" + (dir / "installed").string() + "'\n");
  }

  Updater deb_updater(fs::path program) {
    auto cfg = config("deb");
    // Replaces the default /usr/bin/pkexec, which would ask for a password.
    cfg.target.elevate = std::move(program);
    return updater(cfg);
  }
};

// Keeps the stand-in inside the install until the test has done what it must do meanwhile.
class Hold {
 public:
  explicit Hold(fs::path fifo) : fifo_(std::move(fifo)) { EXPECT_EQ(mkfifo(fifo_.c_str(), 0600), 0); }
  Hold(const Hold&) = delete;
  // Joins here as well, since a failed ASSERT leaves the test early and destroying a thread that
  // is still joinable ends the program.
  ~Hold() { join(); }

  // After the install. A stand-in that never came leaves the thread opening the fifo: a
  // reader frees it.
  void join() {
    // After a first join the thread is no longer joinable, so the destructor's second call does
    // nothing.
    if (!thread_.joinable()) return;
    // With O_NONBLOCK opening for reading returns at once even without a writer, and it lets a
    // writer that is stuck in its own open go on.
    const int reader = open(fifo_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    // The reader stays open until the thread has ended: a write to a fifo without readers would
    // raise SIGPIPE and end the test program.
    thread_.join();
    if (reader >= 0) close(reader);
  }

  // The stand-in's line that waits.
  std::string line() const { return "read line < '" + fifo_.string() + "'\n"; }

  // On a thread of its own: once the stand-in waits (opening the fifo for writing returns
  // only then), `held` runs; the stand-in goes on when `held` calls `release`, or after it.
  void start(std::function<void(const std::function<void()>& release)> held) {
    thread_ = std::thread([this, held = std::move(held)] {
      int fd = open(fifo_.c_str(), O_WRONLY | O_CLOEXEC);
      // Works on the thread's local descriptor by reference, so `held` must not keep it beyond its
      // own return. The exchange sets the descriptor to -1, which turns the call that follows
      // `held` into nothing if it has already released.
      const std::function<void()> release = [&fd] {
        if (fd < 0) return;
        EXPECT_EQ(write(fd, "go\n", 3), 3);
        close(std::exchange(fd, -1));
      };
      held(release);
      release();
    });
  }

 private:
  fs::path fifo_;
  std::thread thread_;
};

TEST_F(DebRoad, APackageGoesToDpkgThroughTheElevatorAsOneFixedCommand) {
  // Each open of the path starts a whole new reading of the package: a regular file, not a
  // pipe that the first reader would empty.
  stand_in("[ -f \"$3\" ] && [ ! -p \"$3\" ] || exit 9\ncat \"$3\" > '" + (dir / "first").string() + "'\n");
  auto u = deb_updater(elevate);
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  // Root's dpkg reads its own standard input: the sealed bytes, not a path into this process.
  EXPECT_EQ(read_file(dir / "args"), "/usr/bin/dpkg\n-i\n/dev/stdin\n");
  // The script has read the package twice, first with cat and then with cp. If both shared one
  // position in the file, the second copy would be empty.
  EXPECT_EQ(read_file(dir / "first"), kNewBuild);
  EXPECT_EQ(read_file(dir / "installed"), kNewBuild);
  expect_no_leftovers();
}

// Another process of the player rewrites the package after the check, just before dpkg
// reads it: dpkg still gets the checked bytes.
TEST_F(DebRoad, APackageSwappedAfterTheCheckIsInstalledAsChecked) {
  // Three tries: overwrite through the path it was given, append through it, and overwrite an
  // update.deb in a download folder. The braces silence the message of a redirection that fails.
  // Without a match the pattern stays as it is written, which [ -e ] filters out.
  stand_in(
      "{ printf 'unchecked bytes' > \"$3\"; } 2>/dev/null\n"
      "{ printf 'unchecked bytes' >> \"$3\"; } 2>/dev/null\n"
      "for f in '" +
      dir.path().string() +
      "'/quorvel-update-*/update.deb; do [ -e \"$f\" ] && printf 'unchecked' > \"$f\"; done\n");
  auto u = deb_updater(elevate);
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  EXPECT_EQ(read_file(dir / "installed"), kNewBuild);
}

// The real dpkg, into a folder of its own, behind the stand-in: while it waits for the
// password, the launcher's descriptor of the package closes and its number comes to another
// package, as when the launcher ends and another process gets its id. dpkg, opening its
// path three times, installs the checked package.
TEST_F(DebRoad, DpkgInstallsTheCheckedPackageWhateverBecomesOfTheLaunchersDescriptor) {
  // Builds a package with a single file that holds `build`. --root-owner-group records root as the
  // owner, so the test need not run as root.
  auto build_deb = [&](const std::string& name, const std::string& build) {
    const fs::path tree = dir / name;
    fs::create_directories(tree / "DEBIAN");
    fs::create_directories(tree / "usr/share/quorvel-client");
    write_file(tree / "DEBIAN/control",
               "Package: quorvel-client\nVersion: 0.13.0\nArchitecture: all\n"
               "Maintainer: Quorvel <dev@quorvel.com>\nDescription: launcher\n");
    write_file(tree / "usr/share/quorvel-client/build", build);
    const fs::path deb = dir / (name + ".deb");
    EXPECT_EQ(std::system(("dpkg-deb --root-owner-group --build '" + tree.string() + "' '" + deb.string() +
                           "' >/dev/null")
                              .c_str()),
              0);
    return deb;
  };
  // The two differ only in the text of that file, so the installed file tells which package dpkg
  // read.
  const fs::path checked = build_deb("checked", "checked build"), other = build_deb("other", "other build");
  served_package = read_file(checked);
  signature = key.sign_release(checked, "0.13.0", kDebKey);

  // A dpkg database of its own: an empty status file and the two folders. The machine's own
  // package records are not touched.
  const fs::path root = dir / "root", admin = root / "var/lib/dpkg";
  fs::create_directories(admin / "updates");
  fs::create_directories(admin / "info");
  write_file(admin / "status", "");
  Hold hold(dir / "hold");
  // The waiting line reads from the fifo, so the package on standard input is still untouched when
  // dpkg starts. The two force options let dpkg run without root and with a PATH that lacks some
  // of its programs.
  elevator(hold.line() + "exec \"$1\" --force-not-root --force-bad-path --root='" + root.string() +
           "' --admindir='" + admin.string() + "' --log='" + (dir / "dpkg.log").string() +
           "' \"$2\" \"$3\" >/dev/null\n");
  bool replaced = false;
  // The release argument goes unused: Hold lets the script go on when this function returns, which
  // is after the swap.
  hold.start([&](const std::function<void()>&) {
    const int other_fd = open(other.c_str(), O_RDONLY | O_CLOEXEC);
    // dup2 closes the package's descriptor and puts the other package at its number in one step.
    // If no package is open, the loop does not run and replaced stays false, which fails the test
    // below.
    for (const int fd : package_fds()) replaced = dup2(other_fd, fd) == fd;
    close(other_fd);
  });

  auto u = deb_updater(elevate);
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  // The thread writes replaced, so it must have ended before the value is read.
  hold.join();
  EXPECT_TRUE(replaced);
  EXPECT_EQ(read_file(root / "usr/share/quorvel-client/build"), "checked build");
}

// "Beenden" while dpkg runs: quitting waits until the install has ended, and then lets no
// other begin.
TEST_F(DebRoad, QuittingDuringTheInstallWaitsForItAndLetsNoOtherBegin) {
  Hold hold(dir / "hold");
  stand_in(hold.line());
  auto u = deb_updater(elevate);
  int waited = 0;
  std::string installed_when_finished = "nothing";
  hold.start([&](const std::function<void()>& release) {
    // Runs on the Hold's thread while the main thread is inside install. The callback is called
    // when there is an install to wait for, and it has to be the one to release: finish_installs
    // waits for the install, the install for the script, and the script for the fifo.
    u.finish_installs([&] {
      ++waited;
      release();
    });
    std::error_code ec;
    // Read straight after finish_installs has returned. Had it returned too early, the copy would
    // be missing or incomplete.
    if (fs::exists(dir / "installed", ec)) installed_when_finished = read_file(dir / "installed");
  });
  auto done = install(u);
  ASSERT_TRUE(done) << done.error();
  // waited and installed_when_finished belong to the other thread until it has ended.
  hold.join();
  EXPECT_EQ(waited, 1);
  // Compared inside EXPECT_TRUE so that a failure prints 40 characters and not the whole 100,012
  // bytes.
  EXPECT_TRUE(installed_when_finished == kNewBuild) << installed_when_finished.substr(0, 40);

  // A script that does not wait: if a second install did begin, it would run through and leave
  // args behind instead of hanging.
  stand_in("");
  // Left by the first install; it has to go so that its absence below means that no second one
  // ran.
  fs::remove(dir / "args");
  auto again = install(u);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Installation nicht begonnen: der Launcher wird beendet");
  EXPECT_FALSE(fs::exists(dir / "args"));
  expect_no_leftovers();
}

TEST_F(DebRoad, TheElevatorIsNeverLookedUpOnPath) {
  // A program of that name on PATH must not be asked; only the full path counts.
  fs::create_directory(dir / "bin");
  stand_in("");
  // The rename keeps the execute bit, so a search along PATH would find a program that works.
  fs::rename(elevate, dir / "bin" / "pkexec-stand-in");
  quorvel::testing::ScopedEnv env;
  env.set("PATH", (dir / "bin").string() + ":" + (std::getenv("PATH") ? std::getenv("PATH") : ""));
  // A bare name is taken as a path from the current folder, where there is no such file, so the
  // start fails.
  auto u = deb_updater("pkexec-stand-in");
  auto done = install(u);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(),
            "Installation konnte nicht gestartet werden (pkexec-stand-in): No such file or directory");
  EXPECT_FALSE(fs::exists(dir / "installed"));
  // The default has to be a full path for the same reason.
  EXPECT_EQ(InstallTarget{}.elevate, "/usr/bin/pkexec");
}

TEST(FetchAddress, HttpsEverywherePlainHttpOnlyToThisMachine) {
  for (const char* ok : {"https://downloads.quorvel.com/downloads/latest.json", "http://127.0.0.1:8080/x",
                         "http://127.1.2.3/x", "http://localhost:1/x", "http://[::1]:9/x"}) {
    EXPECT_TRUE(check_fetch_address(ok)) << ok;
    EXPECT_FALSE(refused_redirect(ok)) << ok;
  }
  for (const char* bad :
       {"http://downloads.quorvel.com/x", "http://128.0.0.1/x", "http://127.0.0.1.example.org/x",
        "http://[::ffff:127.0.0.1]/x", "ftp://127.0.0.1/x", "file:///tmp/x", "not a url"}) {
    EXPECT_FALSE(check_fetch_address(bad)) << bad;
    EXPECT_TRUE(refused_redirect(bad)) << bad;
  }
}

}  // namespace
}  // namespace quorvel::update::testing

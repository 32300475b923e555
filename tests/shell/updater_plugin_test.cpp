// The updater plugin's wire shapes over the real updater: the check's answer and its handle,
// and the progress messages of a download, gathered but complete and in order.
#include "shell/updater_plugin.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "runtime/runtime.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"
#include "update/minisign_keys.hpp"

namespace quorvel::shell {
namespace {

using nlohmann::json;
using quorvel::testing::read_file;
using quorvel::testing::write_file;

TEST(UpdaterPlugin, AnswersTheReleaseThenStreamsItsDownloadAndInstallsIt) {
  quorvel::testing::TempDir dir;
  update::testing::MinisignKey key(dir.path(), "release");
  const std::string build(1'000'000, 'b');  // several pieces of the transfer
  write_file(dir / "new.bin", build);
  // Version and target go into the signing call and must match the manifest served below.
  const std::string signature = key.sign_release(dir / "new.bin", "0.13.0", "linux-x86_64-appimage");
  const auto image = dir / "Quorvel.AppImage";
  // The old content differs from the build, so reading the build back later proves that the image
  // was replaced.
  write_file(image, "old");
  chmod(image.c_str(), 0755);

  quorvel::testing::TestServer server;
  // The address is read while a request is handled, after the server has started, which is why the
  // route can be set up before start().
  server.server().Get("/latest.json", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(
        json{{"version", "0.13.0"},
             {"pub_date", "2026-12-24T10:00:00Z"},
             {"platforms",
              {{"linux-x86_64-appimage", {{"url", server.base_url() + "/pkg"}, {"signature", signature}}}}}}
            .dump(),
        "application/json");
  });
  server.server().Get("/pkg", [&](const httplib::Request&, httplib::Response& res) {
    res.set_content(build, "application/octet-stream");
  });
  server.start();

  auto client = api::HttpClient::create({});
  // The running version is below the offered 0.13.0, so the check has an update to report.
  UpdaterPlugin plugin(std::make_shared<update::Updater>(
      *client, update::UpdaterConfig{.endpoint = server.base_url() + "/latest.json",
                                     .public_key = key.public_key_setting(),
                                     .running = *context::parse_semver("0.12.0"),
                                     .target = {.kind = "appimage", .appimage = image}}));
  runtime::Runtime rt(2, 2);

  auto found = rt.block_on(plugin.call("check", json::object(), {}));
  ASSERT_TRUE(found) << found.error();
  // The manifest carries no notes, which gives an empty body, and its date comes through
  // unchanged. The rid is the handle that the download has to name.
  EXPECT_EQ(json::parse(*found), (json{{"rid", 1},
                                       {"currentVersion", "0.12.0"},
                                       {"version", "0.13.0"},
                                       {"date", "2026-12-24T10:00:00Z"},
                                       {"body", ""}}));

  // A handle that was never given out is refused, and the refusal leaves handle 1 usable for the
  // real download below.
  auto unknown = rt.block_on(plugin.call("download_and_install", {{"rid", 9}}, {}));
  EXPECT_EQ(unknown, PluginAnswer(std::unexpected("Update nicht gefunden: erneut prüfen")));
  EXPECT_EQ(rt.block_on(plugin.call("install", json::object(), {})),
            PluginAnswer(std::unexpected("Command install not found")));

  std::vector<json> events;
  auto done = rt.block_on(plugin.call("download_and_install", {{"rid", 1}},
                                      [&](std::string message) { events.push_back(json::parse(message)); }));
  ASSERT_TRUE(done) << done.error();
  // Success carries no data, so the answer is the JSON text null.
  EXPECT_EQ(*done, "null");
  EXPECT_EQ(read_file(image), build);

  // Four is one Started, at least two Progress and one Finished.
  ASSERT_GE(events.size(), 4u);  // a million bytes make more than one message
  EXPECT_EQ(events.front(), (json{{"event", "Started"}, {"data", {{"contentLength", build.size()}}}}));
  EXPECT_EQ(events.back(), (json{{"event", "Finished"}}));
  uint64_t received = 0;
  // Skips the first and last message. Writing i + 1 < size() avoids subtracting from an unsigned
  // size.
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    EXPECT_EQ(events[i]["event"], "Progress");
    // chunkLength counts the bytes since the previous message, not a running total: 600,000 and
    // then 400,000 would add up to the full 1,000,000. A lost or repeated piece would break the
    // sum.
    received += events[i]["data"]["chunkLength"].get<uint64_t>();
  }
  EXPECT_EQ(received, build.size());
}

}  // namespace
}  // namespace quorvel::shell

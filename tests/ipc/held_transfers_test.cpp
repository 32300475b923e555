// Commands while many REST calls wait on a server that has not answered yet: local
// commands that touch the disk and REST calls elsewhere are answered in the meantime.
#include <gtest/gtest.h>

#include <chrono>

#include "ipc/local_rows.hpp"
#include "games/command_rows.hpp"
#include "ipc_harness.hpp"
#include "support/held_route.hpp"

namespace quorvel::ipc {
namespace {

using namespace std::chrono_literals;

constexpr int kHeld = 64;

// Holds every request to /api/games until released; answers the manifest at once.
struct HeldServer {
  HeldServer() {
    // One server thread per held request and a few for the others.
    server.server().new_task_queue = [] { return new httplib::ThreadPool(kHeld + 8); };
    games.serve(server, "/api/games", "[]");
    server.server().Get("/api/manifest", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("[]", "application/json");
    });
    server.start();
  }
  ~HeldServer() { games.release(); }

  testing::TestServer server;
  testing::HeldRoute games;
};

std::vector<CommandRow> all_rows() {
  auto rows = local_command_rows();
  auto games = games::games_command_rows();
  rows.insert(rows.end(), games.begin(), games.end());
  return rows;
}

struct HeldTransfers : ::testing::Test {
  HeldServer server;
  // The held calls must outlast the test however loaded the machine is: the read time-out
  // is not what this test is about.
  IpcHarness harness{server.server.base_url(),
                     std::make_shared<api::ApiClient>(api::create_api_client(
                         server.server.base_url(), api::read_stored_token,
                         api::HttpSettings{.read_timeout = std::chrono::minutes(10)}))};
  Dispatcher dispatcher = harness.make_dispatcher(all_rows());
};

bool ready(std::future<Answer>& f, std::chrono::milliseconds within) {
  return f.wait_for(within) == std::future_status::ready;
}

TEST_F(HeldTransfers, LocalCommandsAndOtherCallsAreAnsweredWhileManyCallsWait) {
  std::vector<std::future<Answer>> held;
  for (int i = 0; i < kHeld; ++i) held.push_back(harness.send(dispatcher, "api_get_games").answer);
  ASSERT_TRUE(server.games.wait_for_arrivals(kHeld));

  auto dir =
      harness.send(dispatcher, "api_set_download_dir", {{"path", (harness.root() / "elsewhere").string()}});
  ASSERT_TRUE(ready(dir.answer, 60s));
  EXPECT_TRUE(dir.answer.get().has_value());
  auto installed = harness.send(dispatcher, "api_get_installed_versions");
  ASSERT_TRUE(ready(installed.answer, 60s));
  EXPECT_EQ(installed.answer.get(), Answer("[]"));
  auto manifest = harness.send(dispatcher, "api_get_manifest", {{"versionSlug", "v1"}});
  ASSERT_TRUE(ready(manifest.answer, 60s));
  EXPECT_EQ(manifest.answer.get(), Answer("[]"));

  // The server still holds every one of them.
  for (auto& f : held) EXPECT_FALSE(ready(f, 0ms));
  server.games.release();
  for (auto& f : held) {
    ASSERT_TRUE(ready(f, 60s));
    EXPECT_EQ(f.get(), Answer("[]"));
  }
}

}  // namespace
}  // namespace quorvel::ipc

// The single-instance name over real abstract sockets, served by a GLib main loop.
#include "shell/single_instance.hpp"

#include <glib.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "shell/app_core.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::shell {
namespace {

// Combines the process id with a random number, so that tests running side by side, or repeated
// runs, do not meet on one name and hand their arguments to each other.
std::string unique_identifier() {
  std::random_device rd;
  return "test.quorvel.instance" + std::to_string(::getpid()) + "x" + std::to_string(rd());
}

// Iterates the default main context until `done` holds; the claim under test runs on a
// thread of its own because it waits for the first instance to read.
template <class Done>
void iterate_until(Done done) {
  while (!done()) {
    // Polls without blocking because `done` may be set by another thread, which does not wake the
    // main context. The short sleep keeps an idle loop from spinning.
    if (!g_main_context_iteration(nullptr, FALSE)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(SingleInstance, SecondClaimHandsItsArgumentsAndFolderToTheFirst) {
  const std::string id = unique_identifier();
  auto first = claim_single_instance(id, {"launcher"}, "/first");
  ASSERT_TRUE(first) << first.error();
  // Two layers to check: the expected carries a failure, and the optional inside it is filled only
  // for the start that became the instance.
  ASSERT_TRUE(first->has_value());

  std::vector<std::string> got_args;
  std::string got_cwd;
  int calls = 0;
  (*first)->serve([&](std::vector<std::string> args, std::string cwd) {
    got_args = std::move(args);
    got_cwd = std::move(cwd);
    ++calls;
  });

  std::optional<std::expected<std::optional<InstanceGuard>, std::string>> second;
  // The empty argument and the spaces check that the message keeps argument boundaries; joining or
  // splitting on blanks would lose them.
  std::thread t([&] { second = claim_single_instance(id, {"launcher", "", "a b"}, "/some where"); });
  // The handler runs inside this loop on the test's own thread, so `calls` and the strings need no
  // lock.
  iterate_until([&] { return calls == 1; });
  // Joining earlier would deadlock, since the claim waits for this thread to serve it. `second`
  // may be read only after the join.
  t.join();

  ASSERT_TRUE(*second) << second->error();
  EXPECT_FALSE((*second)->has_value()) << "the second start must not become an instance";
  EXPECT_EQ(got_args, (std::vector<std::string>{"launcher", "", "a b"}));
  EXPECT_EQ(got_cwd, "/some where");
}

TEST(SingleInstance, TheNameIsFreeAgainOnceReleased) {
  const std::string id = unique_identifier();
  auto first = claim_single_instance(id, {}, "/");
  ASSERT_TRUE(first && first->has_value());
  (*first)->release();
  // `first` is still in scope here, so it is the explicit release and not the destructor that must
  // have freed the name.
  auto again = claim_single_instance(id, {}, "/");
  ASSERT_TRUE(again) << again.error();
  EXPECT_TRUE(again->has_value());
}

TEST(SingleInstance, MalformedAndOversizedMessagesAreDroppedAndServingGoesOn) {
  const std::string id = unique_identifier();
  auto first = claim_single_instance(id, {}, "/");
  ASSERT_TRUE(first && first->has_value());
  int calls = 0;
  std::string got_cwd;
  (*first)->serve([&](std::vector<std::string>, std::string cwd) {
    ++calls;
    got_cwd = cwd;
  });

  // Writes bytes straight to the socket, bypassing the framing that claim_single_instance would
  // apply.
  auto raw_send = [&](const std::string& payload) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string name = single_instance_name(id);
    // An abstract name starts after a zero byte, which the zeroed struct already provides, and has
    // no terminator of its own.
    std::memcpy(addr.sun_path + 1, name.data(), name.size());
    // The length must be exact, because the kernel counts each byte within it as part of the name.
    // With a 30-byte name and the path at offset 2 it is 33; passing sizeof(addr) would address a
    // different name.
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr),
                        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size())),
              0);
    // Sends on its own thread, as a large payload can fill the socket buffer and block until the
    // main thread serves the other end. The shutdown afterwards marks the end of the message.
    std::thread writer([fd, payload] {
      size_t done = 0;
      while (done < payload.size()) {
        // The receiver may hang up in mid-payload; MSG_NOSIGNAL turns that into an error return
        // that ends the loop, where SIGPIPE would kill the test process.
        ssize_t n = ::send(fd, payload.data() + done, payload.size() - done, MSG_NOSIGNAL);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
      }
      ::shutdown(fd, SHUT_WR);
    });
    // Served until the first instance has dropped the connection.
    std::atomic<bool> closed{false};
    std::thread reader([&] {
      char c;
      // Ends on 0 for an orderly close or on a negative result for a reset, so either way of
      // dropping the connection counts.
      while (::recv(fd, &c, 1, 0) > 0) {
      }
      closed = true;
    });
    iterate_until([&] { return closed.load(); });
    writer.join();
    reader.join();
    ::close(fd);
  };
  raw_send("no terminator");
  raw_send(std::string(200 * 1024, 'x'));
  EXPECT_EQ(calls, 0);

  // A well-formed claim after the two bad messages shows that the server still accepts and parses
  // connections.
  std::thread t([&] { (void)claim_single_instance(id, {"launcher"}, "/ok"); });
  iterate_until([&] { return calls == 1; });
  t.join();
  EXPECT_EQ(got_cwd, "/ok");
}

// A restart frees the name for the new process; when that process cannot be started, the
// launcher runs on and must hold the name again, or a later start opens a second window.
TEST(SingleInstance, AFailedRestartTakesTheNameBackForLaterStarts) {
  const std::string id = unique_identifier();
  quorvel::testing::TempDir dir;
  // The file is never created, so starting it fails with the "No such file or directory" expected
  // below.
  const auto missing = dir / "Quorvel.AppImage";
  quorvel::testing::ScopedEnv env;
  env.set("APPIMAGE", missing.string());

  auto core = std::make_shared<detail::AppCore>();
  core->self = core;
  auto claimed = claim_single_instance(id, {"launcher"}, "/");
  ASSERT_TRUE(claimed && claimed->has_value());
  // The core must own the guard, since the restart command reaches the name through its host.
  core->instance = std::move(**claimed);
  int handed_over = 0;
  core->instance->serve([&](std::vector<std::string>, std::string) { ++handed_over; });
  core->plugins = Plugins(AppInfo{"Quorvel", "0.12.0", id, "appimage"});
  core->plugins.set_host(core.get());

  std::optional<PluginAnswer> answer;
  core->plugins.call(
      {"process", "restart", nlohmann::json::object(), "main", [&](PluginAnswer a) { answer = a; }});
  // No main loop has run since the call, so the failed restart must have answered before it
  // returned.
  ASSERT_TRUE(answer);
  EXPECT_EQ(*answer, PluginAnswer(std::unexpected("Neustart fehlgeschlagen: " + missing.string() +
                                                  ": No such file or directory")));

  std::optional<std::expected<std::optional<InstanceGuard>, std::string>> later;
  std::atomic<bool> done{false};
  std::thread t([&] {
    later = claim_single_instance(id, {"launcher"}, "/");
    done = true;
  });
  // Waits for the claim to finish, not for `handed_over`: had the name stayed free, the handler
  // would never run and the loop would hang instead of failing the checks below.
  iterate_until([&] { return done.load(); });
  t.join();
  ASSERT_TRUE(*later) << later->error();
  EXPECT_FALSE((*later)->has_value()) << "a later start became a second launcher";
  // The handler was set before the restart, so a count of 1 shows that serving resumed along with
  // the name.
  EXPECT_EQ(handed_over, 1);
  core->plugins.set_host(nullptr);
}

}  // namespace
}  // namespace quorvel::shell

// With a Secret Service on the session bus the token lives there and no token file remains.
// GLib keeps one session-bus connection per process, so the test runs itself again as a
// child under a bus of its own (dbus-run-session) with gnome-keyring unlocked on it.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "account/secret_store.hpp"
#include "account/token_store.hpp"
#include "runtime/runtime.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

extern char** environ;

namespace quorvel::account {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::ScopedEnv;
using testing::TempDir;
using testing::write_file;

constexpr const char* kChildDir = "QUORVEL_SECRET_TEST_DIR";

std::optional<fs::path> find_program(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= dirs.size();) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return std::nullopt;
}

// Runs argv with stdin from `input` and stdout and stderr into `log`; gives the exit status.
int run(const std::vector<std::string>& argv, const fs::path& input, const fs::path& log) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The child's part: its own session bus is up; start and unlock the keyring on it, then
// store, move and clear the token there.
void child_cases(const fs::path& dir) {
  write_file(dir / "password", "test-keyring-password");
  ASSERT_EQ(run({find_program("gnome-keyring-daemon")->string(), "--unlock", "--components=secrets"},
                dir / "password", dir / "keyring.log"),
            0);
  // The daemon forks and registers its name; wait until it answers.
  for (int i = 0; i < 200 && !secret_store_available(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_TRUE(secret_store_available()) << read_file(dir / "keyring.log");

  runtime::Runtime rt(2, 2);
  const fs::path file = dir / "config" / "auth_token";
  api::ApiClient client{file, std::make_shared<runtime::Locked<api::Configuration>>()};

  ::testing::internal::CaptureStderr();
  rt.block_on(set_token(client, "tok-in-store"));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(fs::exists(file));
  auto stored = secret_store_lookup(file);
  ASSERT_TRUE(stored) << stored.error();
  EXPECT_TRUE(*stored == std::optional<std::string>("tok-in-store")) << "stored token differs";
  EXPECT_TRUE(load_stored_token(file) == std::optional<std::string>("tok-in-store"));

  // A file left from a run without the store is read and moved into it.
  fs::create_directories(file.parent_path());
  write_file(file, "tok-from-file\n");
  EXPECT_TRUE(load_stored_token(file) == std::optional<std::string>("tok-from-file"));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(secret_store_lookup(file).value_or(std::nullopt) ==
              std::optional<std::string>("tok-from-file"));

  ::testing::internal::CaptureStderr();
  rt.block_on(set_token(client, std::nullopt));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(secret_store_lookup(file).value_or("?") == std::nullopt);
  EXPECT_EQ(load_stored_token(file), std::nullopt);
}

TEST(SecretStore, KeepsTheTokenOutOfTheFileWhenAServiceAnswers) {
  if (const char* child_dir = std::getenv(kChildDir)) {
    child_cases(child_dir);
    return;
  }
  auto bus = find_program("dbus-run-session");
  auto keyring = find_program("gnome-keyring-daemon");
  ASSERT_TRUE(bus && keyring) << "dbus-run-session and gnome-keyring-daemon are installed by scripts/setup";
  TempDir dir;
  fs::create_directories(dir / "run");
  fs::permissions(dir / "run", fs::perms::owner_all);
  ScopedEnv env;
  env.set(kChildDir, dir.path().string())
      .set("HOME", dir.path().string())
      .set("XDG_DATA_HOME", (dir / "data").string())
      .set("XDG_RUNTIME_DIR", (dir / "run").string())
      .unset("DBUS_SESSION_BUS_ADDRESS");
  write_file(dir / "empty", "");
  int status = run({bus->string(), "--", fs::read_symlink("/proc/self/exe").string(),
                    "--gtest_filter=SecretStore.KeepsTheTokenOutOfTheFileWhenAServiceAnswers"},
                   dir / "empty", dir / "child.log");
  const std::string log = read_file(dir / "child.log");
  EXPECT_EQ(status, 0) << log;
  EXPECT_NE(log.find("[  PASSED  ] 1 test."), std::string::npos) << log;
}

}  // namespace
}  // namespace quorvel::account

// A process killed (SIGKILL) in the middle of a stream of save_config calls leaves a
// config.json that parses and holds either the configuration saved last or the one being
// saved, never a mix or a torn file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <thread>

#include "app/app_config.hpp"
#include "runtime/runtime.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::app {
namespace {

namespace fs = std::filesystem;
using testing::read_file;

// Configuration number `generation`: its own download folder and a number of records that
// varies, so that saves differ in size (up to some 100 KB, more than one write call's page).
AppConfig config_of(uint64_t generation) {
  AppConfig config;
  config.download_dir = "/games/generation-" + std::to_string(generation);
  const size_t records = generation % 5 == 0 ? 400 : generation % 7;
  for (size_t i = 0; i < records; ++i) {
    config.installs.push_back(
        {"https://api.example/" + std::to_string(generation), static_cast<int64_t>(generation * 1000 + i),
         "linux-x86_64", "slug-" + std::to_string(i), "Version \"" + std::to_string(i) + "\"",
         "/games/generation-" + std::to_string(generation) + "/ä/" + std::string(i % 50, 'x')});
  }
  return config;
}

// What the writer tells the test: it starts saving a generation, or that save returned.
struct Note {
  uint64_t generation;
  char kind;  // 's' started, 'd' done
};

// The child: saves generation after generation until it is killed.
[[noreturn]] void save_forever(const fs::path& path, uint64_t generation, int notes) {
  runtime::Runtime rt(1, 1);
  for (;; ++generation) {
    Note started{generation, 's'};
    if (::write(notes, &started, sizeof started) != sizeof started) ::_exit(3);
    auto saved = rt.block_on(save_config(path, config_of(generation)));
    if (!saved) ::_exit(2);
    Note done{generation, 'd'};
    if (::write(notes, &done, sizeof done) != sizeof done) ::_exit(3);
  }
}

TEST(ConfigCrash, KilledSaveLeavesTheOldOrTheNewConfiguration) {
  testing::TempDir dir;
  const fs::path path = dir / "cfg/config.json";
  // The first configuration is written before any kill, so there always is an old one.
  {
    runtime::Runtime rt(1, 1);
    ASSERT_TRUE(rt.block_on(save_config(path, config_of(0))).has_value());
  }

  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pause_us(0, 3000);

  uint64_t saved_last = 0;  // the generation config.json holds
  int ended_new = 0, ended_old = 0;
  for (int round = 0; round < 150; ++round) {
    int pipe_fds[2];
    ASSERT_EQ(::pipe2(pipe_fds, O_CLOEXEC), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(pipe_fds[0]);
      save_forever(path, saved_last + 1, pipe_fds[1]);
    }
    ::close(pipe_fds[1]);

    // Kill only once the stream has begun, at a random moment within the next saves.
    Note note{};
    ASSERT_EQ(::read(pipe_fds[0], &note, sizeof note), static_cast<ssize_t>(sizeof note));
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        << "the writer ended by itself, status " << status;

    uint64_t done = saved_last, started = note.generation;
    while (::read(pipe_fds[0], &note, sizeof note) == static_cast<ssize_t>(sizeof note)) {
      (note.kind == 'd' ? done : started) = note.generation;
    }
    ::close(pipe_fds[0]);

    const std::string bytes = read_file(path);
    auto parsed = parse_app_config(bytes);
    ASSERT_TRUE(parsed.has_value()) << "round " << round << ": " << parsed.error().text();
    if (*parsed == config_of(started) && started > done) {
      ++ended_new;
      saved_last = started;
    } else {
      ASSERT_EQ(*parsed, config_of(done))
          << "round " << round << ": neither generation " << done << " nor " << started;
      ++ended_old;
      saved_last = done;
    }
  }
  // Where the kills landed, for whoever reads the log; no claim on the split.
  std::cout << "killed with the new configuration in place " << ended_new << " times, the old " << ended_old
            << " times\n";

  // A leftover temporary file from a killed save does not stop the next one.
  runtime::Runtime rt(1, 1);
  ASSERT_TRUE(rt.block_on(save_config(path, config_of(saved_last + 1))).has_value());
  EXPECT_EQ(*parse_app_config(read_file(path)), config_of(saved_last + 1));
}

}  // namespace
}  // namespace quorvel::app

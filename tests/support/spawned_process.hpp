#pragma once
// A process of its own that a test starts, standing in for another program (another
// launcher in the middle of its work); killed when the test ends it or goes out of scope.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace quorvel::testing {

class SpawnedProcess {
 public:
  // Found on PATH; `actions` may open descriptors for it.
  explicit SpawnedProcess(std::vector<std::string> argv,
                          const posix_spawn_file_actions_t* actions = nullptr) {
    std::vector<char*> args;
    for (std::string& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], actions, nullptr, args.data(), environ) != 0) pid_ = -1;
  }
  ~SpawnedProcess() { end(); }
  SpawnedProcess(SpawnedProcess&& other) noexcept : pid_(std::exchange(other.pid_, -1)) {}
  SpawnedProcess(const SpawnedProcess&) = delete;
  SpawnedProcess& operator=(const SpawnedProcess&) = delete;

  pid_t pid() const { return pid_; }
  // As a kill ends a program: whatever it held is let go by the system.
  void end() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace quorvel::testing

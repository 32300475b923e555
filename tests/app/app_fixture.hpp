#pragma once
// A private set of per-user folders for one test, and a runtime to run coroutines on.
#include <boost/asio/awaitable.hpp>
#include <string>
#include <vector>

#include "runtime/runtime.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::app {

// The folders alone, for a test that must not have threads running (one that forks).
class AppFolders {
 public:
  AppFolders() {
    std::filesystem::create_directories(root_ / "tmp");
    env_.set("XDG_CONFIG_HOME", (root_ / "config").string())
        .set("XDG_DATA_HOME", (root_ / "data").string())
        .set("HOME", (root_ / "home").string())
        // Our temporary folder must not be the system's, or every test folder counts as temporary.
        .set("TMPDIR", (root_ / "tmp").string());
    for (const char* name : {"SystemRoot", "WINDIR", "ProgramFiles", "ProgramFiles(x86)", "ProgramData"}) {
      env_.unset(name);
    }
  }

  const std::filesystem::path& root() const { return root_.path(); }
  std::filesystem::path config_json() const { return root_ / "config/quorvelclient/config.json"; }
  std::filesystem::path default_games() const { return root_ / "data/quorvelclient/games"; }
  testing::ScopedEnv& env() { return env_; }

 private:
  testing::TempDir root_;
  testing::ScopedEnv env_;
};

class AppFixture : public AppFolders {
 public:
  AppFixture() : rt_(2, 2) {}

  template <class T>
  T run(boost::asio::awaitable<T> task) {
    return rt_.block_on(std::move(task));
  }

 private:
  runtime::Runtime rt_;
};

}  // namespace quorvel::app

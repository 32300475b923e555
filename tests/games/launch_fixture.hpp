/*
 * Sets up a complete environment for launch tests. The HTTP routes look up their handler on each
 * request, so a test can swap an answer while the server runs. Installing writes the script into a
 * folder and adds a matching record to the configuration, and launching calls the real code with
 * short timings and counts the successes. A game answers through its report file and ends once a
 * quit file appears. Teardown writes the quit files, then waits for a limited time until both
 * companions of each counted launch have reported their end.
 */
#pragma once
// A local server that authorises launches and keeps play sessions, an AppState pointed at
// it, and installed "games" that are small shell scripts: each writes its working folder,
// its session variables and its open descriptors to a report file, then runs until the
// test lets it end.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <atomic>
#include <sstream>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>

#include "api/configuration.hpp"
#include "api/platform_id.hpp"
#include "app/app_fixture.hpp"
#include "app/app_state.hpp"
#include "games/launch.hpp"
#include "support/temp_dir.hpp"
#include "support/test_server.hpp"

namespace quorvel::games {

// The defaults give a 200 with an empty body, so a test case can write {} for an answer that does
// not matter to it.
struct Reply {
  int status = 200;
  std::string body;
};

// The form ${NAME+set} tells an unset variable from one set to an empty string, which the ticket
// test depends on. The report is written under a temporary name and then renamed, so whoever finds
// report.txt finds all its lines. Both report.txt and quit lie in the version folder, one level
// above bin.
inline const std::string kGameScript = R"sh(#!/bin/sh
here=$(dirname "$0")
report="$here/../report.txt"
{
  echo "pid=$$"
  echo "cwd=$(pwd)"
  if [ "${QUORVEL_API_URL+set}" = set ]; then echo "api=$QUORVEL_API_URL"; else echo "api unset"; fi
  if [ "${QUORVEL_TICKET+set}" = set ]; then echo "ticket=$QUORVEL_TICKET"; else echo "ticket unset"; fi
  echo "fds=$(ls /proc/self/fd | sort -n | tr '\n' ' ')"
} > "$report.tmp"
mv "$report.tmp" "$report"
while [ ! -e "$here/../quit" ]; do sleep 0.01; done
)sh";

class LaunchFixture : public ::testing::Test, public app::AppFixture {
 public:
  LaunchFixture() {
    // Takes a pointer to the handler member, not the handler itself, so a replacement made after
    // the server has started applies from the next request.
    auto route = [this](std::function<Reply(const httplib::Request&)> LaunchFixture::*which) {
      return [this, which](const httplib::Request& req, httplib::Response& res) {
        std::function<Reply(const httplib::Request&)> answer;
        {
          // The lock covers only the copy. A handler that blocks would otherwise hold up the other
          // routes and the setters for as long as it waits.
          std::lock_guard lock(mutex_);
          answer = this->*which;
        }
        Reply reply = answer(req);
        res.status = reply.status;
        res.set_content(reply.body, "application/json");
      };
    };
    server_.server().Get(R"(/api/games/versions/([^/]+)/authorize)", route(&LaunchFixture::authorize_));
    server_.server().Post("/api/playtime/start", route(&LaunchFixture::start_));
    server_.server().Post(R"(/api/playtime/heartbeat/(-?\d+))", route(&LaunchFixture::heartbeat_));
    server_.server().Post(R"(/api/playtime/stop/(-?\d+))", route(&LaunchFixture::stop_));
    // The default handlers are set before the server starts, so no request can meet an empty
    // std::function.
    authorize_ = [](const httplib::Request&) { return authorisation(version_json()); };
    start_ = [this](const httplib::Request&) {
      // Handlers run on server threads, hence the atomic counter. The first session is 900 with
      // the ticket "tk-900", the next 901 with "tk-901".
      const int64_t id = next_session_++;
      return Reply{200, nlohmann::json{{"sessionId", id},
                                       {"startTime", "2026-12-21T10:00:00+01:00"},
                                       {"gameTicket", "tk-" + std::to_string(id)}}
                            .dump()};
    };
    heartbeat_ = [](const httplib::Request& req) {
      // The id is echoed from the request path, so the answer fits whichever session is asked
      // about.
      return Reply{200, nlohmann::json{{"sessionId", std::stoll(req.matches[1])},
                                       {"timestamp", "2026-12-21T10:00:30+01:00"},
                                       {"durationInSeconds", 30}}
                            .dump()};
    };
    stop_ = [](const httplib::Request& req) {
      return Reply{200, nlohmann::json{{"sessionId", std::stoll(req.matches[1])},
                                       {"endTime", "2026-12-21T10:01:00+01:00"},
                                       {"durationInSeconds", 60}}
                            .dump()};
    };
    server_.start();
    auto client = std::make_shared<api::ApiClient>(api::create_api_client(server_.base_url()));
    // The state and the installed records take their server from the same base_url(), because a
    // record for a differently written address does not count as installed.
    state_ = std::make_unique<app::AppState>(
        app::make_app_state(server_.base_url(), config_json(), std::move(client), root() / "games", {}));
  }

  ~LaunchFixture() override {
    // Every game may end now; wait for both companions of each so none outlives the server.
    for (const auto& folder : folders_) testing::write_file(folder / "quit", "");
    // Only successful launches are counted, so a failed one is not waited for. The 20 s limit of
    // wait_until also applies here, so a companion that never ends delays teardown but does not
    // hang it.
    wait_until([this] {
      std::lock_guard lock(ends_->mutex);
      return ends_->watchers.size() >= launched() && ends_->heartbeats.size() >= launched();
    });
  }

  // The default executable matches the place where make_game puts the script, and the id is what a
  // launch sends as gameVersionId when it opens the session.
  static nlohmann::json version_json(const std::string& executable = "bin/game.sh", int64_t id = 501) {
    return {{"id", id},
            {"gameId", 7},
            {"gameSlug", "g"},
            {"name", "1.0"},
            {"slug", "g-1.0"},
            {"storagePath", "versions/g-1.0"},
            {"launchExecutable", executable},
            {"channel", "live"}};
  }

  static Reply authorisation(const nlohmann::json& version) {
    return Reply{200, nlohmann::json{{"username", "spieler"}, {"version", version}}.dump()};
  }

  app::AppState& state() { return *state_; }
  std::string base_url() const { return server_.base_url(); }

  // A request that has already copied the old handler still finishes with it.
  void on_authorize(std::function<Reply(const httplib::Request&)> f) { set(authorize_, std::move(f)); }
  void on_start(std::function<Reply(const httplib::Request&)> f) { set(start_, std::move(f)); }
  void on_heartbeat(std::function<Reply(const httplib::Request&)> f) { set(heartbeat_, std::move(f)); }
  void on_stop(std::function<Reply(const httplib::Request&)> f) { set(stop_, std::move(f)); }

  // A version folder with the game script at bin/game.sh (as downloaded: not executable).
  std::filesystem::path make_game(const std::string& folder_name) {
    const auto folder = root() / "games" / folder_name;
    std::filesystem::create_directories(folder / "bin");
    testing::write_file(folder / "bin/game.sh", kGameScript);
    // This replaces all permission bits, so an execute bit found after a launch must have been set
    // by the launch.
    std::filesystem::permissions(folder / "bin/game.sh",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    // Remembered so that the destructor can end this game even if the test does not.
    folders_.push_back(folder);
    return folder;
  }
  app::InstalledVersion record(int64_t game_id, const std::string& slug,
                               const std::filesystem::path& folder) const {
    return app::InstalledVersion{base_url(), game_id, api::platform_id(), slug, folder.filename().string(),
                                 folder};
  }
  void add_install(app::InstalledVersion record) {
    // The record travels as a by-value parameter, which the coroutine frame keeps. A capture would
    // live only in the lambda object.
    run([](app::AppState& s, app::InstalledVersion r) -> boost::asio::awaitable<void> {
      auto config = co_await s.config->lock();
      config->installs.push_back(std::move(r));
    }(state(), std::move(record)));
  }
  // Installs game_id in a folder of its own and gives the folder.
  std::filesystem::path install(int64_t game_id, const std::string& slug = "g-1.0") {
    // The number of folders made so far keeps two installs of one game apart: the first two calls
    // for game 7 give game-7-0 and game-7-1.
    const auto folder = make_game("game-" + std::to_string(game_id) + "-" + std::to_string(folders_.size()));
    add_install(record(game_id, slug, folder));
    return folder;
  }

  PlaySessionOptions options() {
    PlaySessionOptions o;
    // Short enough for heartbeats and retries to happen within a test's run time.
    o.heartbeat_period = std::chrono::milliseconds(40);
    o.retry_pause = std::chrono::milliseconds(5);
    // Shared, not this: a companion that ends late must find it still there.
    o.on_heartbeat_end = [ends = ends_](int64_t session) { ends->note(ends->heartbeats, session); };
    o.on_watcher_end = [ends = ends_](int64_t session) { ends->note(ends->watchers, session); };
    return o;
  }

  std::expected<void, std::string> launch(int64_t game_id) {
    auto result = run(launch_game(state(), game_id, options()));
    // The destructor expects two end notes for each launch counted here, so a failure must not
    // count. The lock is needed because a test may launch from two threads at once.
    if (result) {
      std::lock_guard lock(mutex_);
      ++launched_;
    }
    return result;
  }

  app::RunningGames table() {
    // Returns a copy made under the table's lock, so the caller can compare it while companions go
    // on changing the table.
    return run([](app::AppState& s) -> boost::asio::awaitable<app::RunningGames> {
      auto games = co_await s.running_games->lock();
      co_return *games;
    }(state()));
  }

  std::vector<testing::RecordedRequest> requests() const { return server_.requests(); }
  size_t count(const std::string& path) const {
    size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path == path ? 1 : 0;
    return n;
  }
  // Suits paths that end in a session id, when a test wants the requests of all sessions together.
  size_t count_prefix(const std::string& prefix) const {
    size_t n = 0;
    for (const auto& r : server_.requests()) n += r.path.starts_with(prefix) ? 1 : 0;
    return n;
  }

  // The report the game in folder wrote, as key -> value (waits for it).
  std::map<std::string, std::string> report(const std::filesystem::path& folder) {
    const auto file = folder / "report.txt";
    // The rename in the script makes the file's existence enough: once it is there, it is
    // complete.
    wait_until([&] { return std::filesystem::exists(file); });
    std::map<std::string, std::string> out;
    std::istringstream lines(testing::read_file(file));
    for (std::string line; std::getline(lines, line);) {
      // Splits at the first "=", so a value may contain more of them: "cwd=/a=b" gives the key
      // "cwd" and the value "/a=b".
      const auto eq = line.find('=');
      if (eq == std::string::npos) {
        // Lines such as "api unset" become keys of their own, so a test can look for that whole
        // text with count().
        out[line] = "";
      } else {
        out[line.substr(0, eq)] = line.substr(eq + 1);
      }
    }
    return out;
  }
  void end_game(const std::filesystem::path& folder) { testing::write_file(folder / "quit", ""); }

  // Tells only whether the end has been noted so far; combine it with wait_until to wait for it.
  bool watcher_ended(int64_t session) { return ends_->ended(ends_->watchers, session); }
  bool heartbeat_ended(int64_t session) { return ends_->ended(ends_->heartbeats, session); }

  // Waits for something the code under test brings about; gives up after 20 s.
  template <class Pred>
  static bool wait_until(Pred pred) {
    // The steady clock keeps the limit independent of changes to the system time. On a timeout the
    // result is false and nothing is thrown, so a caller that ignores it simply carries on.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!pred()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  void set(std::function<Reply(const httplib::Request&)>& slot,
           std::function<Reply(const httplib::Request&)> f) {
    std::lock_guard lock(mutex_);
    slot = std::move(f);
  }
  // The sessions whose heartbeat task and exit watcher have ended.
  struct Ends {
    std::mutex mutex;
    // Multisets, because a start handler may give the same session id to several launches and the
    // destructor compares the sizes with the number of launches.
    std::multiset<int64_t> heartbeats, watchers;
    void note(std::multiset<int64_t>& set, int64_t session) {
      std::lock_guard lock(mutex);
      set.insert(session);
    }
    bool ended(const std::multiset<int64_t>& set, int64_t session) {
      std::lock_guard lock(mutex);
      return set.count(session) > 0;
    }
  };
  size_t launched() {
    // The destructor calls this while holding the mutex of Ends. Code that holds mutex_ must
    // therefore not take that one, or the two could deadlock.
    std::lock_guard lock(mutex_);
    return launched_;
  }

  std::vector<std::filesystem::path> folders_;
  // Guards the four handlers and launched_. The list of folders is not covered, so install games
  // from the test's own thread.
  std::mutex mutex_;
  std::function<Reply(const httplib::Request&)> authorize_, start_, heartbeat_, stop_;
  std::atomic<int64_t> next_session_{900};
  std::shared_ptr<Ends> ends_ = std::make_shared<Ends>();
  // Stopped before what its routes use goes away, and after the client has closed its
  // connections (a kept-alive one would hold the stop for seconds).
  testing::TestServer server_;
  std::unique_ptr<app::AppState> state_;
  size_t launched_ = 0;
};

// True while the process exists and has not ended (a zombie counts as ended).
inline bool process_alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself contain ")" or spaces, so the last ")"
  // is the one to search for. In "12 (a) b) S 1" the state is the S two characters after it.
  const auto close = stat.rfind(')');
  // For a process that is gone the file cannot be read, the text stays empty and the answer is
  // false.
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
}

}  // namespace quorvel::games

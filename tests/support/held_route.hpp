#pragma once
// A route of the test server that holds every request until the test releases them all,
// counting the requests that arrived.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "support/test_server.hpp"

namespace quorvel::testing {

class HeldRoute {
 public:
  // Answers `body` as JSON once released.
  void serve(TestServer& server, const std::string& path, std::string body) {
    server.server().Get(path,
                        [this, body = std::move(body)](const httplib::Request&, httplib::Response& res) {
                          std::unique_lock lock(mutex_);
                          ++arrived_;
                          changed_.notify_all();
                          changed_.wait(lock, [this] { return released_; });
                          res.set_content(body, "application/json");
                        });
  }
  // False when fewer arrived within a minute.
  bool wait_for_arrivals(int n) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return arrived_ >= n; });
  }
  void release() {
    std::lock_guard lock(mutex_);
    released_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int arrived_ = 0;
  bool released_ = false;
};

}  // namespace quorvel::testing

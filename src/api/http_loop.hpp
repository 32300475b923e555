#pragma once
// The thread that owns the curl multi handle: curl's socket and timer wishes become Asio
// socket waits and one steady timer on an io_context of its own, and every transfer of the
// client lives here from its start to the hand-back of its outcome.
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/steady_timer.hpp>
#include <curl/curl.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "api/http_client.hpp"
#include "api/http_transfer.hpp"

namespace quorvel::api {

// Called once with the outcome, on the loop's thread; it hands the outcome on.
using HttpCompletion = std::move_only_function<void(HttpResult)>;

struct HttpClient::Loop : std::enable_shared_from_this<HttpClient::Loop> {
  explicit Loop(HttpSettings settings);
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Makes the multi handle and starts the thread.
  std::expected<void, std::string> open();
  uint64_t next_id() { return ids_.fetch_add(1) + 1; }
  // From any thread.
  void submit(uint64_t id, HttpRequest request, const BodyStream* stream, HttpCompletion done);
  void cancel(uint64_t id);
  void shutdown();
  std::size_t in_flight() const { return in_flight_.load(); }

 private:
  struct Watch {
    explicit Watch(boost::asio::io_context& io, int fd) : descriptor(io, fd) {}
    boost::asio::posix::stream_descriptor descriptor;
    int wanted = 0;  // CURL_POLL_IN / CURL_POLL_OUT
    bool reading = false;
    bool writing = false;
    bool ours = false;  // opened through our open-socket hook, closed by ours
    bool closed = false;
  };
  struct Running {
    Running(boost::asio::io_context& io, std::unique_ptr<detail::Transfer> t, HttpCompletion d)
        : transfer(std::move(t)), done(std::move(d)), idle(io) {}
    std::unique_ptr<detail::Transfer> transfer;
    HttpCompletion done;
    boost::asio::steady_timer idle;
    bool in_multi = false;
    std::optional<HttpResult> outcome;  // ended, waiting for the consumer's last call
  };

  static int on_socket(CURL* easy, curl_socket_t s, int what, void* user, void* socketp);
  static int on_timer(CURLM* multi, long timeout_ms, void* user);
  static curl_socket_t open_socket(void* user, curlsocktype purpose, curl_sockaddr* address);
  static int close_socket(void* user, curl_socket_t s);

  void begin(std::unique_ptr<Running> running);
  void start_hop(Running& r);
  void watch_socket(curl_socket_t s, int what, Watch* known);
  void arm(const std::shared_ptr<Watch>& w);
  void wait_for(const std::shared_ptr<Watch>& w, bool read);
  void ready(const std::shared_ptr<Watch>& w, bool read, bool failed);
  void act(curl_socket_t s, int bits);
  void collect_finished();
  void arm_idle(Running& r, std::chrono::steady_clock::time_point at);
  void idle_check(uint64_t id);
  void finish(Running& r, HttpResult outcome);
  // Hands what waits to the consumer, or, once nothing waits and the transfer has ended,
  // the outcome to the caller; resumes a held transfer whose pieces are all handed on.
  void dispatch(Running& r);
  void dispatch_waiting();
  void hand_back(uint64_t id);
  void consumer_call(uint64_t id, std::function<bool()> call);
  void consumer_returned(uint64_t id, bool accepted);
  void close_all();
  void release_curl();

  HttpSettings settings_;
  boost::asio::io_context io_;
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> work_;
  boost::asio::steady_timer timer_;
  std::thread thread_;
  CURLM* multi_ = nullptr;
  CURLSH* share_ = nullptr;
  detail::SocketHooks hooks_;
  std::unordered_map<curl_socket_t, std::shared_ptr<Watch>> watches_;
  std::map<uint64_t, std::unique_ptr<Running>> running_;
  std::vector<uint64_t> dispatching_;
  std::atomic<uint64_t> ids_{0};
  std::atomic<std::size_t> in_flight_{0};
  std::atomic<bool> closing_{false};
  std::mutex shutdown_mutex_;
  bool closed_ = false;  // on the loop: every transfer ended, curl released
};

}  // namespace quorvel::api

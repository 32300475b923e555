// http_concurrency_bench [--rounds R] [--delay-ms D]
//
// N concurrent REST calls (N = 1, 8, 64, 256) against a server on 127.0.0.1 that answers
// each request D ms (default 200) after it arrived; prints the wall time of each batch
// (median of R rounds after one warm-up, with min and max), which stays near D as N grows
// when no call holds a thread. Then the latency of the installed-version command while 256
// calls are in flight, measured once the server holds all 256 (or half an answer's time
// after they started, for a client that cannot send them all at once).
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "api/configuration.hpp"
#include "api/operations/games.hpp"
#include "api/platform_id.hpp"
#include "api/rest/api_config.hpp"
#include "app/app_state.hpp"
#include "games/manifest.hpp"
#include "runtime/runtime.hpp"

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

// An HTTP/1.1 server with keep-alive that answers "[]" a fixed time after each request.
class DelayServer {
 public:
  explicit DelayServer(std::chrono::milliseconds delay)
      : delay_(delay), acceptor_(io_, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)) {
    asio::co_spawn(io_, accept(), asio::detached);
    thread_ = std::thread([this] { io_.run(); });
  }
  ~DelayServer() {
    io_.stop();
    thread_.join();
  }
  std::string base_url() const {
    return "http://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port());
  }
  // Requests that arrived and have not been answered yet.
  int waiting() const { return waiting_.load(); }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
      asio::co_spawn(io_, serve(std::move(socket)), asio::detached);
    }
  }
  asio::awaitable<void> serve(tcp::socket socket) {
    std::string buffer;
    asio::steady_timer timer(io_);
    static const std::string kAnswer =
        "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n[]";
    try {
      for (;;) {
        const size_t head = co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer), "\r\n\r\n",
                                                            asio::use_awaitable);
        buffer.erase(0, head);  // the calls measured here send no body
        ++waiting_;
        timer.expires_after(delay_);
        co_await timer.async_wait(asio::use_awaitable);
        --waiting_;
        co_await asio::async_write(socket, asio::buffer(kAnswer), asio::use_awaitable);
      }
    } catch (const std::exception&) {
      // The client closed the connection.
    }
  }

  std::chrono::milliseconds delay_;
  asio::io_context io_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  std::atomic<int> waiting_{0};
};

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Spread {
  double median, min, max;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return {v[v.size() / 2], v.front(), v.back()};
}

struct Batch {
  std::atomic<int> left;
  std::atomic<int> failed{0};
  std::promise<int> done;
  explicit Batch(int n) : left(n) {}
};

asio::awaitable<void> one_call(quorvel::app::AppState& state, std::shared_ptr<Batch> batch) {
  quorvel::api::Configuration config = co_await quorvel::api::rest::api_config(*state.api);
  auto answer = co_await quorvel::api::operations::available_games(std::move(config));
  if (!answer) ++batch->failed;
  if (--batch->left == 0) batch->done.set_value(batch->failed.load());
}

// Starts n calls as tasks of their own; the future gives the number that failed.
std::future<int> start_calls(quorvel::runtime::Runtime& rt, quorvel::app::AppState& state, int n) {
  auto batch = std::make_shared<Batch>(n);
  auto result = batch->done.get_future();
  for (int i = 0; i < n; ++i) asio::co_spawn(rt.executor(), one_call(state, batch), asio::detached);
  return result;
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  int rounds = 7;
  int delay_ms = 200;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--rounds") rounds = std::max(1, std::atoi(argv[i + 1]));
    if (flag == "--delay-ms") delay_ms = std::max(1, std::atoi(argv[i + 1]));
  }

  // Private folders: the bench must not read or write the player's token or config.
  const fs::path root = fs::temp_directory_path() / ("quorvel-http-bench-" + std::to_string(::getpid()));
  fs::create_directories(root / "config");
  ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);

  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  DelayServer server{std::chrono::milliseconds(delay_ms)};
  // A few installed versions, so the installed-version command looks at real folders.
  quorvel::app::AppConfig app_config;
  for (int i = 0; i < 4; ++i) {
    const fs::path folder = root / "games" / ("v" + std::to_string(i));
    fs::create_directories(folder);
    app_config.installs.push_back({server.base_url(), i + 1, quorvel::api::platform_id(),
                                   "v" + std::to_string(i), "Version " + std::to_string(i), folder});
  }
  auto api = std::make_shared<quorvel::api::ApiClient>(quorvel::api::create_api_client(server.base_url()));
  quorvel::app::AppState state = quorvel::app::make_app_state(
      server.base_url(), root / "config" / "config.json", api, root / "games", std::move(app_config));
  quorvel::runtime::Runtime rt;

  std::printf("http_concurrency_bench: %d ms per answer, %d rounds after one warm-up, wall time per batch\n",
              delay_ms, rounds);
  std::printf("%6s %12s %12s %12s %8s\n", "calls", "median ms", "min ms", "max ms", "failed");
  for (int n : {1, 8, 64, 256}) {
    start_calls(rt, state, n).get();  // warm-up: connections opened
    std::vector<double> walls;
    int failed = 0;
    for (int r = 0; r < rounds; ++r) {
      const auto start = Clock::now();
      failed += start_calls(rt, state, n).get();
      walls.push_back(ms_since(start));
    }
    const Spread s = spread(walls);
    std::printf("%6d %12.1f %12.1f %12.1f %8d\n", n, s.median, s.min, s.max, failed);
  }

  // The installed-version command while 256 calls wait for their answers.
  rt.block_on(quorvel::games::api_get_installed_versions(state));  // warm-up
  std::vector<double> latencies;
  size_t found = 0;
  int held = 256;
  for (int r = 0; r < rounds; ++r) {
    auto batch = start_calls(rt, state, 256);
    // A client that cannot have them all in flight at once gets half an answer's time.
    const auto give_up = Clock::now() + std::chrono::milliseconds(delay_ms / 2);
    while (server.waiting() < 256 && Clock::now() < give_up) std::this_thread::yield();
    held = std::min(held, server.waiting());
    const auto start = Clock::now();
    found = rt.block_on(quorvel::games::api_get_installed_versions(state)).size();
    latencies.push_back(ms_since(start));
    batch.get();
  }
  const Spread s = spread(latencies);
  std::printf(
      "installed-version command with 256 calls started (%zu versions; the server held at least %d): "
      "median %.2f ms, min %.2f, max %.2f\n",
      found, held, s.median, s.min, s.max);

  std::error_code ec;
  fs::remove_all(root, ec);
  return 0;
}

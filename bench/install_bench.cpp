// install_bench [--dir D] [--rounds R] [--only large|small] [--small-files N]
//
// Installs versions from a local nginx on 127.0.0.1 into a fresh folder on the same disk as
// the baselines, and prints wall times (median and min-max of the rounds, after one warm-up
// round that is not counted; the sides alternate within each round):
// - large: 64 files of 16 MiB (1 GiB) against, per file, `curl -s URL | tee FILE | openssl
//   dgst -sha256` and a bare `curl -s -o FILE URL`;
// - small: 1,000, 2,000 and 10,000 files of 16 KiB against one `curl` process that fetches
//   the same files over one kept-alive connection (one URL and output pair per file), since a
//   shell and a curl per file would measure process starts, not transfers.
// The installer makes every file durable before its swap; curl flushes nothing. Each run
// starts after a sync that is not timed, so that one run's write-back (curl's above all)
// does not land in the next run's time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "api/configuration.hpp"
#include "app/app_state.hpp"
#include "games/install.hpp"
#include "games/verify.hpp"
#include "runtime/runtime.hpp"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string sha256_hex(const std::string& bytes) {
  quorvel::games::Sha256 digest;
  digest.update(bytes);
  return digest.finish_hex();
}

std::string random_bytes(uint64_t seed, size_t size) {
  std::string out(size, '\0');
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull;
  for (size_t i = 0; i + 8 <= size; i += 8) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    std::memcpy(out.data() + i, &x, 8);
  }
  return out;
}

int free_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

bool accepts(int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

pid_t start_nginx(const fs::path& dir, int port) {
  const fs::path prefix = dir / "nginx";
  fs::create_directories(prefix);
  std::ofstream conf(prefix / "nginx.conf");
  if (::geteuid() == 0) conf << "user root;\n";
  conf << "worker_processes 1;\nerror_log " << (prefix / "error.log").string() << ";\npid "
       << (prefix / "nginx.pid").string() << ";\nevents { worker_connections 64; }\nhttp {\n"
       << "  access_log off;\n  sendfile on;\n  tcp_nopush on;\n  keepalive_requests 1000000;\n"
       << "  client_body_temp_path " << (prefix / "body").string() << ";\n"
       << "  proxy_temp_path " << (prefix / "proxy").string() << ";\n"
       << "  fastcgi_temp_path " << (prefix / "fastcgi").string() << ";\n"
       << "  uwsgi_temp_path " << (prefix / "uwsgi").string() << ";\n"
       << "  scgi_temp_path " << (prefix / "scgi").string() << ";\n"
       << "  server {\n    listen 127.0.0.1:" << port << ";\n    root " << dir.string() << ";\n"
       << "    location = /api/manifest { rewrite ^ /manifest.json last; }\n"
       << "    location = /manifest.json { internal; default_type application/json; }\n"
       << "    location = /api/manifest/bench/file { rewrite ^ /files/$arg_path last; }\n"
       << "    location /files/ { internal; default_type application/octet-stream; }\n  }\n}\n";
  conf.close();
  std::vector<std::string> args = {
      "nginx", "-p", prefix.string(), "-c", (prefix / "nginx.conf").string(), "-g", "daemon off;"};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (::posix_spawnp(&pid, "nginx", nullptr, nullptr, argv.data(), environ) != 0) {
    std::cerr << "install_bench: nginx could not be started (scripts/setup installs it)\n";
    std::exit(1);
  }
  for (int i = 0; i < 500 && !accepts(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (!accepts(port)) {
    std::cerr << "install_bench: nginx does not answer on 127.0.0.1:" << port << "\n";
    ::kill(pid, SIGTERM);
    std::exit(1);
  }
  return pid;
}

void fresh(const fs::path& folder) {
  fs::remove_all(folder);
  fs::create_directories(folder);
  ::sync();  // the previous run's writes are not flushed during this one
}

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread {
  double median, low, high;
};

Spread spread(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return {n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2, v.front(), v.back()};
}

std::string shown(const Spread& s) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f s (%.2f-%.2f)", s.median, s.low, s.high);
  return text;
}

// Writes the version's files (each `size` bytes) and its manifest; answers the file names.
std::vector<std::string> write_version(const fs::path& dir, int files, size_t size) {
  fs::remove_all(dir / "files");
  fs::create_directories(dir / "files");
  std::vector<std::string> names;
  std::string manifest = "[";
  for (int i = 0; i < files; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    const std::string bytes = random_bytes(static_cast<uint64_t>(i) + 1, size);
    std::ofstream(dir / "files" / name, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    manifest += (i ? "," : "") + std::string("{\"fileName\":\"") + name + "\",\"hash\":\"" +
                sha256_hex(bytes) + "\",\"size\":" + std::to_string(bytes.size()) + "}";
    names.push_back(name);
  }
  std::ofstream(dir / "manifest.json") << manifest << "]";
  ::sync();
  return names;
}

struct Side {
  std::string name;
  fs::path folder;            // emptied and synced before each run, untimed
  std::function<bool()> run;  // false: the run failed
  std::vector<double> seconds;
};

// One warm-up round, then `rounds` rounds; within a round the sides run one after the other.
bool measure(std::vector<Side>& sides, int rounds) {
  for (int round = 0; round <= rounds; ++round) {
    for (auto& side : sides) {
      fresh(side.folder);
      const auto start = Clock::now();
      if (!side.run()) {
        std::cerr << "install_bench: " << side.name << " failed\n";
        return false;
      }
      if (round > 0) side.seconds.push_back(seconds_since(start));
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::current_path() / "install-bench";
  int rounds = 3;
  std::string only;
  std::vector<int> small_counts = {1000, 2000, 10000};
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--dir")
      dir = argv[i + 1];
    else if (arg == "--rounds")
      rounds = std::max(1, std::atoi(argv[i + 1]));
    else if (arg == "--only")
      only = argv[i + 1];
    else if (arg == "--small-files")
      small_counts = {std::max(1, std::atoi(argv[i + 1]))};
  }
  dir = fs::absolute(dir);
  fs::remove_all(dir);
  fs::create_directories(dir / "files");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);

  const int port = free_port();
  const pid_t nginx = start_nginx(dir, port);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  auto url = [&](const std::string& name) { return base + "/api/manifest/bench/file?path=" + name; };

  // The launcher's own runtime: a worker per core and its blocking pool.
  quorvel::runtime::Runtime rt;
  auto client = std::make_shared<quorvel::api::ApiClient>(quorvel::api::create_api_client(base));
  const fs::path install_dir = dir / "install", pipe_dir = dir / "pipeline", bare_dir = dir / "bare";
  auto state = quorvel::app::make_app_state(base, dir / "config" / "config.json", client, install_dir, {});
  auto install = [&] {
    auto done = rt.block_on(quorvel::games::install_version(state, 1, "bench", "1.0", nullptr));
    if (!done) std::cerr << "install_bench: the installation failed: " << done.error() << "\n";
    return done.has_value();
  };
  int failed = 0;

  if (only.empty() || only == "large") {
    const int files = 64;
    const auto names = write_version(dir, files, size_t{16} << 20);
    std::cout << "install_bench: " << files << " files of 16 MiB in " << dir << "\n";
    std::vector<Side> sides = {
        {"install", install_dir, install, {}},
        {"curl|tee|openssl",
         pipe_dir,
         [&] {
           for (const auto& name : names) {
             const std::string cmd = "curl -s '" + url(name) + "' | tee '" + (pipe_dir / name).string() +
                                     "' | openssl dgst -sha256 > /dev/null";
             if (std::system(cmd.c_str()) != 0) return false;
           }
           return true;
         },
         {}},
        {"curl -o",
         bare_dir,
         [&] {
           for (const auto& name : names) {
             const std::string cmd = "curl -s -o '" + (bare_dir / name).string() + "' '" + url(name) + "'";
             if (std::system(cmd.c_str()) != 0) return false;
           }
           return true;
         },
         {}},
    };
    if (measure(sides, rounds)) {
      const auto inst = spread(sides[0].seconds), pipe = spread(sides[1].seconds),
                 bare = spread(sides[2].seconds);
      std::printf("1 GiB, 64 files, %d rounds: install %s, curl|tee|openssl %s, curl -o %s\n", rounds,
                  shown(inst).c_str(), shown(pipe).c_str(), shown(bare).c_str());
      std::printf("  install / pipeline = %.2f (goal <= 0.80), install / bare curl = %.2f (goal <= 1.20)\n",
                  inst.median / pipe.median, inst.median / bare.median);
    } else {
      failed = 1;
    }
  }

  if (only.empty() || only == "small") {
    for (const int files : small_counts) {
      const auto names = write_version(dir, files, size_t{16} << 10);
      // One curl, one connection kept alive for every file.
      const fs::path curl_config = dir / "curl.conf";
      {
        std::ofstream conf(curl_config);
        for (const auto& name : names) {
          conf << "url = \"" << url(name) << "\"\noutput = \"" << (bare_dir / name).string() << "\"\n";
        }
      }
      std::vector<Side> sides = {
          {"install", install_dir, install, {}},
          {"curl (one connection)",
           bare_dir,
           [&] {
             const std::string cmd = "curl -s --fail -K '" + curl_config.string() + "'";
             return std::system(cmd.c_str()) == 0;
           },
           {}},
      };
      if (measure(sides, rounds)) {
        const auto inst = spread(sides[0].seconds), curl = spread(sides[1].seconds);
        std::printf(
            "%d files of 16 KiB, %d rounds: install %s, one kept-alive curl %s, ratio %.2f (goal <= 1.50)\n",
            files, rounds, shown(inst).c_str(), shown(curl).c_str(), inst.median / curl.median);
      } else {
        failed = 1;
      }
    }
  }

  ::kill(nginx, SIGTERM);
  ::waitpid(nginx, nullptr, 0);
  fs::remove_all(dir);
  return failed;
}

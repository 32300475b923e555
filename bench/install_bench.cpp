// install_bench [--dir D] [--files N] [--file-mib M] [--rounds R]
//
// Installs a version of N files of M MiB each (default 64 x 16 MiB = 1 GiB) from a local
// nginx on 127.0.0.1 into a fresh folder, and on the same files and the same disk runs two
// baselines per file: `curl -s URL | tee FILE | openssl dgst -sha256` and a bare
// `curl -s -o FILE URL`. Prints the wall times (median of the rounds) and the ratios.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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
       << "  access_log off;\n  sendfile on;\n  tcp_nopush on;\n"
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
  std::vector<std::string> args = {"nginx", "-p", prefix.string(), "-c", (prefix / "nginx.conf").string(),
                                   "-g", "daemon off;"};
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

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  fs::path dir = fs::current_path() / "install-bench";
  int files = 64, file_mib = 16, rounds = 3;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--dir") dir = argv[i + 1];
    else if (arg == "--files") files = std::atoi(argv[i + 1]);
    else if (arg == "--file-mib") file_mib = std::atoi(argv[i + 1]);
    else if (arg == "--rounds") rounds = std::atoi(argv[i + 1]);
  }
  dir = fs::absolute(dir);
  fs::remove_all(dir);
  fs::create_directories(dir / "files");
  fs::permissions(dir, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                           fs::perms::others_read | fs::perms::others_exec);

  std::cout << "install_bench: " << files << " files of " << file_mib << " MiB in " << dir << "\n";
  std::string manifest = "[";
  const size_t size = static_cast<size_t>(file_mib) << 20;
  for (int i = 0; i < files; ++i) {
    const std::string name = "f" + std::to_string(i) + ".bin";
    const std::string bytes = random_bytes(static_cast<uint64_t>(i) + 1, size);
    std::ofstream(dir / "files" / name, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    manifest += (i ? "," : "") + std::string("{\"fileName\":\"") + name + "\",\"hash\":\"" + sha256_hex(bytes) +
                "\",\"size\":" + std::to_string(bytes.size()) + "}";
  }
  std::ofstream(dir / "manifest.json") << manifest << "]";
  ::sync();

  const int port = free_port();
  const pid_t nginx = start_nginx(dir, port);
  const std::string base = "http://127.0.0.1:" + std::to_string(port);
  auto url = [&](int i) { return base + "/api/manifest/bench/file?path=f" + std::to_string(i) + ".bin"; };

  quorvel::runtime::Runtime rt(2, 4);
  auto client = std::make_shared<quorvel::api::ApiClient>(quorvel::api::create_api_client(base));
  const fs::path install_dir = dir / "install", pipe_dir = dir / "pipeline", bare_dir = dir / "bare";
  auto state = quorvel::app::make_app_state(base, dir / "config" / "config.json", client, install_dir, {});

  std::vector<double> install_s, pipeline_s, bare_s;
  for (int round = 0; round < rounds; ++round) {
    fresh(install_dir);
    auto start = Clock::now();
    auto done = rt.block_on(quorvel::games::install_version(state, 1, "bench", "1.0", nullptr));
    install_s.push_back(seconds_since(start));
    if (!done) {
      std::cerr << "install_bench: the installation failed: " << done.error() << "\n";
      ::kill(nginx, SIGTERM);
      return 1;
    }

    fresh(pipe_dir);
    start = Clock::now();
    for (int i = 0; i < files; ++i) {
      const std::string cmd = "curl -s '" + url(i) + "' | tee '" + (pipe_dir / ("f" + std::to_string(i) + ".bin")).string() +
                              "' | openssl dgst -sha256 > /dev/null";
      if (std::system(cmd.c_str()) != 0) std::cerr << "install_bench: pipeline failed for file " << i << "\n";
    }
    pipeline_s.push_back(seconds_since(start));

    fresh(bare_dir);
    start = Clock::now();
    for (int i = 0; i < files; ++i) {
      const std::string cmd = "curl -s -o '" + (bare_dir / ("f" + std::to_string(i) + ".bin")).string() + "' '" + url(i) + "'";
      if (std::system(cmd.c_str()) != 0) std::cerr << "install_bench: curl failed for file " << i << "\n";
    }
    bare_s.push_back(seconds_since(start));
    std::printf("round %d: install %.2f s, curl|tee|openssl %.2f s, curl -o %.2f s\n", round + 1, install_s.back(),
                pipeline_s.back(), bare_s.back());
  }
  ::kill(nginx, SIGTERM);
  ::waitpid(nginx, nullptr, 0);

  const double install = median(install_s), pipeline = median(pipeline_s), bare = median(bare_s);
  std::printf("median of %d: install %.2f s, curl|tee|openssl %.2f s, curl -o %.2f s\n", rounds, install, pipeline, bare);
  std::printf("install / pipeline = %.2f (goal <= 0.80), install / bare download = %.2f (goal <= 1.20)\n",
              install / pipeline, install / bare);
  fs::remove_all(dir);
  return 0;
}

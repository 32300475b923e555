#pragma once
// A real HTTP server with the manifests and files of the versions a test serves, and an
// AppState pointed at it with its download directory and config.json in a temporary folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "api/configuration.hpp"
#include "api/platform_id.hpp"
#include "app/app_fixture.hpp"
#include "app/app_state.hpp"
#include "games/entry_download.hpp"
#include "games/verify.hpp"
#include "support/test_server.hpp"

namespace quorvel::games {

inline std::string sha256_of(std::string_view bytes) {
  Sha256 digest;
  digest.update(bytes);
  return digest.finish_hex();
}

// Blocks until the file at `path` holds at least `size` bytes, so a server can send the
// next piece only after the client has written the last one (or gives up after 30 s).
inline void wait_for_file_size(const std::filesystem::path& path, uintmax_t size) {
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < give_up) {
    std::error_code ec;
    if (std::filesystem::file_size(path, ec) >= size && !ec) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A folder's state: its files and their contents as "path=content;" in path order,
// "(empty)" without files, "" when it does not exist.
inline std::string listing(const std::filesystem::path& folder) {
  if (!std::filesystem::exists(folder)) return "";
  std::string out;
  std::vector<std::filesystem::path> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    if (e.is_regular_file()) files.push_back(e.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& f : files) {
    out += std::filesystem::relative(f, folder).string() + "=" + testing::read_file(f) + ";";
  }
  return out.empty() ? "(empty)" : out;
}

using Files = std::vector<std::pair<std::string, std::string>>;  // fileName, content

class GamesFixture : public ::testing::Test, public app::AppFixture {
 public:
  GamesFixture() {
    server_.server().Get("/api/manifest", [this](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      auto it = manifests_.find(req.get_param_value("version"));
      if (it == manifests_.end()) {
        res.status = 404;
        res.set_content("no such version", "text/plain");
        return;
      }
      res.set_content(it->second, "application/json");
    });
    server_.server().Get(R"(/api/manifest/([^/]+)/file)",
                         [this](const httplib::Request& req, httplib::Response& res) {
                           std::function<bool(const httplib::Request&, httplib::Response&)> hook;
                           std::optional<std::string> body;
                           {
                             std::lock_guard lock(mutex_);
                             file_ports_.push_back(req.remote_port);
                             hook = file_hook_;
                             auto it = files_.find({req.matches[1], req.get_param_value("path")});
                             if (it != files_.end()) body = it->second;
                           }
                           if (hook && hook(req, res)) return;
                           if (!body) {
                             res.status = 404;
                             return;
                           }
                           res.set_content(*body, "application/octet-stream");
                         });
  }

  httplib::Server& http() { return server_.server(); }
  std::string base_url() const { return server_.base_url(); }
  std::vector<testing::RecordedRequest> requests() const { return server_.requests(); }

  // Starts the server and builds the state; routes must be registered before.
  void start(app::AppConfig config = {}) {
    server_.start();
    downloads_ = root() / "downloads";
    std::filesystem::create_directories(downloads_);
    auto client = std::make_shared<api::ApiClient>(api::create_api_client(base_url()));
    state_ = std::make_unique<app::AppState>(
        app::make_app_state(base_url(), config_json(), std::move(client), downloads_, std::move(config)));
  }

  app::AppState& state() { return *state_; }
  const std::filesystem::path& downloads() const { return downloads_; }

  // The version's manifest lists the files with their true sizes and digests.
  void serve_version(const std::string& slug, const Files& files) {
    nlohmann::json manifest = nlohmann::json::array();
    std::lock_guard lock(mutex_);
    for (const auto& [name, bytes] : files) {
      manifest.push_back({{"fileName", name}, {"hash", sha256_of(bytes)}, {"size", bytes.size()}});
      files_[{slug, name}] = bytes;
    }
    manifests_[slug] = manifest.dump();
  }
  void serve_manifest(const std::string& slug, std::string manifest_json) {
    std::lock_guard lock(mutex_);
    manifests_[slug] = std::move(manifest_json);
  }
  void serve_file(const std::string& slug, const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    files_[{slug, name}] = std::move(bytes);
  }
  // Sees file requests first; returning true means it answered.
  void on_file(std::function<bool(const httplib::Request&, httplib::Response&)> hook) {
    std::lock_guard lock(mutex_);
    file_hook_ = std::move(hook);
  }

  // Progress messages, as the download's thread posted them.
  ProgressSink progress_sink() {
    return [this](const InstallProgress& p) {
      std::lock_guard lock(mutex_);
      progress_.push_back(p);
    };
  }
  std::vector<InstallProgress> progress() {
    std::lock_guard lock(mutex_);
    return progress_;
  }

  app::InstalledVersion record(int64_t game_id, const std::string& slug, const std::string& name,
                               const std::filesystem::path& path) const {
    return app::InstalledVersion{base_url(), game_id, api::platform_id(), slug, name, path};
  }

 private:
  testing::TestServer server_;
  std::filesystem::path downloads_;
  std::unique_ptr<app::AppState> state_;
  std::mutex mutex_;
  std::map<std::string, std::string> manifests_;
  std::map<std::pair<std::string, std::string>, std::string> files_;
  std::function<bool(const httplib::Request&, httplib::Response&)> file_hook_;
  std::vector<InstallProgress> progress_;
  std::vector<int> file_ports_;

 public:
  // The client port of each file request: one port means one reused connection.
  std::vector<int> file_ports() {
    std::lock_guard lock(mutex_);
    return file_ports_;
  }
};

}  // namespace quorvel::games

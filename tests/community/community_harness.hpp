#pragma once
// The community commands through the real dispatcher against a real HTTP server on
// 127.0.0.1: register the routes a case needs, start(), call(), then read what was sent.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "api/configuration.hpp"
#include "community/command_rows.hpp"
#include "ipc/ipc_harness.hpp"
#include "support/test_server.hpp"

namespace quorvel::community {

inline constexpr const char* kSession = "Sitzung abgelaufen. Bitte melde dich erneut an.";
inline constexpr const char* kConnection =
    "Konnte nicht geladen werden. Prüfe die Verbindung und versuch es später noch einmal.";
inline constexpr const char* kHidden =
    "Das gibt es nicht mehr, vielleicht hat das Team es gerade ausgeblendet.";

class CommunityTest : public ::testing::Test {
 protected:
  // Every request, whatever its method and path, gets this answer.
  void answer_all(int status, std::string body, std::string content_type = "application/json") {
    auto handler = [this, status, body, content_type](const httplib::Request& req, httplib::Response& res) {
      keep_body(req);
      res.status = status;
      if (!body.empty()) res.set_content(body, content_type);
    };
    server_.server().Get(".*", handler);
    server_.server().Post(".*", handler);
    server_.server().Put(".*", handler);
    server_.server().Patch(".*", handler);
    server_.server().Delete(".*", handler);
  }

  httplib::Server& routes() { return server_.server(); }

  // The server's record of a request is made before its body is read: handlers keep the
  // bodies here, in arrival order.
  void keep_body(const httplib::Request& req) {
    std::lock_guard lock(bodies_mutex_);
    bodies_.push_back(req.body);
  }
  std::vector<std::string> bodies() {
    std::lock_guard lock(bodies_mutex_);
    return bodies_;
  }

  // Starts the server, then the launcher's state for it with a stored token (or none).
  void start(std::optional<std::string> token = "stored-token") {
    server_.start();
    harness_ = std::make_unique<ipc::IpcHarness>(server_.base_url());
    auto& state = harness_->state();
    state.api = std::make_shared<api::ApiClient>(api::create_api_client(server_.base_url()));
    harness_->commands().block_on([&]() -> boost::asio::awaitable<void> {
      (co_await state.api->config->lock())->bearer_access_token = token;
    }());
    dispatcher_.emplace(harness_->make_dispatcher(community_command_rows()));
  }

  // The installed versions of config.json (after start(): they name the server's URL).
  void set_installs(std::vector<app::InstalledVersion> installs) {
    auto& state = harness_->state();
    harness_->commands().block_on(
        [&]() -> boost::asio::awaitable<void> { (co_await state.config->lock())->installs = installs; }());
  }

  std::string base_url() const { return server_.base_url(); }

  ipc::Answer call(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
    return harness_->call(*dispatcher_, command, std::move(args));
  }

  // The error text of a call that must fail.
  std::string refusal(const std::string& command, nlohmann::json args = nlohmann::json::object()) {
    auto answer = call(command, std::move(args));
    if (answer) return "unexpected success: " + *answer;
    return answer.error();
  }

  std::vector<testing::RecordedRequest> requests() const { return server_.requests(); }

 private:
  std::mutex bodies_mutex_;
  std::vector<std::string> bodies_;
  testing::TestServer server_;
  std::unique_ptr<ipc::IpcHarness> harness_;
  std::optional<ipc::Dispatcher> dispatcher_;
};

}  // namespace quorvel::community

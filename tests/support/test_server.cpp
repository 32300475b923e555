#include "support/test_server.hpp"

#include <stdexcept>

namespace quorvel::testing {

TestServer::TestServer() {
  // Recorded before routing, so requests whose handler never answers are seen too.
  server_.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    RecordedRequest r;
    r.method = req.method;
    r.path = req.path;
    r.target = req.target;
    for (const auto& [k, v] : req.params) r.query.emplace(k, v);
    for (const auto& [k, v] : req.headers) r.headers.emplace(k, v);
    std::lock_guard lock(mutex_);
    pending_[&req] = requests_.size();
    requests_.push_back(std::move(r));
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // The body is read only after routing starts; it is filled in before the answer is sent.
  server_.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    std::lock_guard lock(mutex_);
    if (auto it = pending_.find(&req); it != pending_.end()) {
      requests_[it->second].body = req.body;
      pending_.erase(it);
    }
  });
}

TestServer::~TestServer() { stop(); }

void TestServer::start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) throw std::runtime_error("test server could not bind 127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() before the accept loop runs would wait for it forever.
  while (!server_.is_running()) std::this_thread::yield();
}

void TestServer::stop() {
  if (thread_.joinable()) {
    server_.stop();
    thread_.join();
  }
}

std::vector<RecordedRequest> TestServer::requests() const {
  std::lock_guard lock(mutex_);
  return requests_;
}

}  // namespace quorvel::testing

#pragma once
// The one HTTP client every REST call shares (connections, DNS and TLS sessions).
#include <chrono>
#include <expected>
#include <memory>
#include <string>

namespace quorvel::api {

struct HttpSettings {
  std::chrono::milliseconds connect_timeout{10'000};
  // No byte for this long fails the transfer; there is no overall time-out.
  std::chrono::milliseconds read_timeout{30'000};
};

class HttpClient {
 public:
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(HttpSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const HttpSettings& settings() const { return settings_; }
  // The curl share handle (CURLSH*) that easy handles attach to.
  void* share_handle() const { return share_; }

 private:
  explicit HttpClient(HttpSettings settings) : settings_(settings) {}
  struct Locks;
  HttpSettings settings_;
  void* share_ = nullptr;
  std::unique_ptr<Locks> locks_;
};

}  // namespace quorvel::api

#pragma once
// The one HTTP client every REST call shares (connections, DNS and TLS sessions), and the
// blocking transfer that runs on the runtime's blocking pool.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::api {

struct HttpSettings {
  std::chrono::milliseconds connect_timeout{10'000};
  // No byte for this long fails the transfer; there is no overall time-out.
  std::chrono::milliseconds read_timeout{30'000};
  // Answers read whole are refused beyond this size; streamed bodies have no cap.
  std::size_t max_body_bytes = std::size_t{64} << 20;
  int max_redirects = 10;
};

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

struct HttpRequest {
  std::string method;  // GET, POST, PUT, PATCH, DELETE
  std::string url;
  HttpHeaders headers;
  // Headers that must not follow a redirect to another origin (the bearer token).
  HttpHeaders origin_bound_headers;
  std::optional<std::string> body;
};

struct HttpHead {
  uint16_t status = 0;
  // In arrival order; names lower-cased.
  HttpHeaders headers;
  // The first header of this name, if any.
  const std::string* header(std::string_view lower_name) const;
};

struct HttpResponse {
  HttpHead head;
  std::string body;  // raw bytes
};

// The HTTP client's own failure: a readable text, never holding a header value.
struct TransportError {
  std::string message;
};

// Decides, once the final answer's head has arrived, whether its body is streamed to
// on_chunk (true) or read whole into the response (false).
struct BodyStream {
  std::function<bool(const HttpHead&)> stream_body;
  // Returns false to abort the transfer (the transfer then fails).
  std::function<bool(std::span<const char>)> on_chunk;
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

  // Blocking: sends the request, follows redirects and reads the answer. Run it on the
  // blocking pool. With a stream, a body that is streamed is not kept in the response.
  std::expected<HttpResponse, TransportError> perform(const HttpRequest& request,
                                                      const BodyStream* stream = nullptr) const;

 private:
  explicit HttpClient(HttpSettings settings);
  struct Locks;
  HttpSettings settings_;
  void* share_ = nullptr;
  std::unique_ptr<Locks> locks_;
};

}  // namespace quorvel::api

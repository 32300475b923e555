#pragma once
// The one HTTP client every transfer shares (connections, DNS, TLS sessions, HTTP/2 streams).
// Transfers wait on sockets, not threads: a curl multi handle on a thread of the client's
// own drives them all, and each one is awaited by the coroutine that asked for it.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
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
  // This request's own redirect limit instead of the client's (0: follow none).
  std::optional<int> max_redirects;
  // Asked, on the client's thread, before each redirect is followed: a text refuses the next
  // address and the transfer fails with it.
  std::function<std::optional<std::string>(const std::string& next_url)> check_redirect;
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

using HttpResult = std::expected<HttpResponse, TransportError>;

// Decides, once the final answer's head has arrived, whether its body is streamed to
// on_chunk (true) or read whole into the response (false).
struct BodyStream {
  // Runs on the client's thread: decide, nothing more.
  std::function<bool(const HttpHead&)> stream_body;
  // Returns false to abort the transfer (the transfer then fails).
  std::function<bool(std::span<const char>)> on_chunk;
  // Before the first piece of a streamed body, where on_chunk runs.
  std::function<void(const HttpHead&)> on_head;
  // Where on_head and on_chunk run, one call at a time while the transfer holds still
  // (file work: the blocking pool). Without it they run on the client's thread and must
  // return at once. With it, the head and the first piece travel in one call.
  std::optional<boost::asio::any_io_executor> consumer;
  // With a consumer: a success body that arrived whole, with its head and its end, before
  // anything went to the consumer (a small file in one read) comes here instead of on_head
  // and on_chunk, on the client's thread; it must keep the bytes and return at once. Saves
  // the trips to the consumer and back for a body that needs no more waiting.
  std::function<void(const HttpHead&, std::string body)> on_whole;
};

class HttpClient {
 public:
  static std::expected<std::shared_ptr<HttpClient>, std::string> create(HttpSettings settings);
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  const HttpSettings& settings() const { return settings_; }

  // Sends the request, follows redirects and reads the answer; resumes the awaiting
  // coroutine on its own executor. With a stream, a body that is streamed is not kept in
  // the response; the stream must outlive the await. Cancelling the await (through its
  // cancellation slot) ends the transfer at once and frees it.
  boost::asio::awaitable<HttpResult> perform(HttpRequest request, const BodyStream* stream = nullptr) const;

  // Ends every transfer still running (each fails) and stops the client's thread; later
  // requests fail at once. The destructor does the same.
  void shutdown();

  // Transfers started and not yet handed back to their callers.
  std::size_t transfers_in_flight() const;

  struct Loop;

 private:
  explicit HttpClient(HttpSettings settings);
  HttpSettings settings_;
  std::shared_ptr<Loop> loop_;
};

}  // namespace quorvel::api

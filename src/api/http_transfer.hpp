#pragma once
// One request on its way through its redirects: the easy handle of the current hop, what
// curl's callbacks see of the answer, and the texts a failure gets. Lives on the client's
// thread; the multi loop drives it.
#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "api/http_client.hpp"

namespace quorvel::api::detail {

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url);

struct CurlList {
  curl_slist* list = nullptr;
  CurlList() = default;
  CurlList(const CurlList&) = delete;
  CurlList& operator=(const CurlList&) = delete;
  ~CurlList() { curl_slist_free_all(list); }
  bool add(const std::string& line);
};

// Where the socket callbacks of every easy handle go: sockets are opened and closed by the
// loop, so it always knows which descriptors are alive.
struct SocketHooks {
  curl_opensocket_callback open = nullptr;
  curl_closesocket_callback close = nullptr;
  void* user = nullptr;
};

class Transfer {
 public:
  Transfer(uint64_t id, const HttpSettings& settings, HttpRequest request, const BodyStream* stream);
  ~Transfer();
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  // curl would put a value with a line break on the wire as given; refuse it before sending.
  static std::optional<TransportError> refused_header(const HttpRequest& request);

  // A fresh easy handle for the current hop (the previous one is freed).
  std::expected<CURL*, TransportError> start_hop(CURLSH* share, const SocketHooks& hooks);
  // The hop's easy handle ended with rc: the outcome, or none when a redirect was taken
  // and the next hop is to be started.
  std::optional<HttpResult> end_hop(CURLcode rc);
  // Frees the current hop's easy handle; it must be out of the multi handle.
  void free_easy();

  TransportError timeout_error() const;
  TransportError receiver_error() const;

  uint64_t id() const { return id_; }
  CURL* easy() const { return easy_; }
  std::chrono::steady_clock::time_point last_activity() const { return last_activity_; }
  void touch() { last_activity_ = std::chrono::steady_clock::now(); }

  // A streamed body that goes to a consumer elsewhere: head and pieces wait here until the
  // loop, once curl's callbacks of a socket event are over, hands them on one call at a time;
  // the loop sets how a call is handed over.
  std::function<void(std::function<bool()>)> hand_to_consumer;
  bool consumer_busy() const { return consumer_busy_; }
  bool has_waiting() const { return head_waiting_.has_value() || !waiting_.empty(); }
  // One call to the consumer: the head if it waits, and the next piece.
  void hand_next();
  // The body has ended with success and nothing of it went to the consumer yet: hands it
  // whole to the stream's on_whole, when there is one. False leaves it to hand_next.
  bool hand_whole();
  void consumer_returned() { consumer_busy_ = false; }
  // The consumer refused a piece or the transfer ended early: the pieces that wait are not
  // handed on (a head that waits still is, so the consumer knows the answer had begun).
  void drop_waiting() { waiting_.clear(); }
  bool paused() const { return paused_; }
  void resumed() {
    paused_ = false;
    touch();
  }

 private:
  friend size_t on_header(char*, size_t, size_t, void*);
  friend size_t on_body(char*, size_t, size_t, void*);
  friend int on_progress(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t);

  struct Hop {
    std::string method;
    std::string url;
    std::optional<std::string> body;
    HttpHeaders headers;
  };
  enum class Mode { Undecided, Discard, Buffer, Stream };

  void begin_head();
  size_t take_piece(const char* data, size_t n);

  uint64_t id_;
  const HttpSettings& settings_;
  HttpRequest request_;
  const BodyStream* stream_;
  std::optional<Origin> first_origin_;
  Hop hop_;
  bool keep_origin_bound_ = true;
  int redirects_ = 0;

  CURL* easy_ = nullptr;
  std::optional<CurlList> header_lines_;
  char errbuf_[CURL_ERROR_SIZE] = {0};

  HttpResponse response_;
  Mode mode_ = Mode::Undecided;
  bool head_done_ = false;
  bool too_large_ = false;
  bool aborted_by_receiver_ = false;
  curl_off_t last_dl_ = 0;
  curl_off_t last_ul_ = 0;
  std::chrono::steady_clock::time_point last_activity_ = std::chrono::steady_clock::now();

  bool consumer_busy_ = false;
  bool handed_any_ = false;
  std::optional<HttpHead> head_waiting_;  // kept apart: the response leaves with the outcome
  bool paused_ = false;
  std::string waiting_;  // pieces not yet handed to the consumer
};

}  // namespace quorvel::api::detail

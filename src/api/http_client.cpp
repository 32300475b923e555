#include "api/http_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <mutex>

namespace quorvel::api {

struct HttpClient::Locks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> by_data;
};

namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).unlock();
}

std::string lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() &&
         (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

struct Origin {
  std::string scheme;
  std::string host;
  std::string port;
  bool operator==(const Origin&) const = default;
};

std::optional<Origin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<Origin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      out = Origin{lower(scheme), lower(host), port};
    }
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

// One transfer's state, shared with curl's callbacks.
struct Transfer {
  const HttpSettings* settings = nullptr;
  const BodyStream* stream = nullptr;
  HttpResponse response;
  enum class Mode { Undecided, Discard, Buffer, Stream } mode = Mode::Undecided;
  bool head_done = false;
  bool too_large = false;
  bool aborted_by_receiver = false;
  bool timed_out = false;
  curl_off_t last_dl = 0;
  curl_off_t last_ul = 0;
  std::chrono::steady_clock::time_point last_activity = std::chrono::steady_clock::now();

  void touch() { last_activity = std::chrono::steady_clock::now(); }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) head or the next answer starts afresh.
    t->response.head = HttpHead{};
    t->head_done = false;
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      unsigned code = 0;
      for (size_t i = sp + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i]));
           ++i) {
        code = code * 10 + static_cast<unsigned>(line[i] - '0');
        if (code > 65535) break;
      }
      t->response.head.status = static_cast<uint16_t>(std::min(code, 65535u));
    }
    return n;
  }
  if (trim_ows(line).empty()) {
    const uint16_t status = t->response.head.status;
    // Interim heads are followed by the real one; after the head only trailers can come.
    if ((status >= 100 && status < 200) || t->head_done) return n;
    t->head_done = true;
    if (is_redirect_status(status) && t->response.head.header("location") != nullptr) {
      t->mode = Transfer::Mode::Discard;
    } else if (t->stream != nullptr && t->stream->stream_body &&
               t->stream->stream_body(t->response.head)) {
      t->mode = Transfer::Mode::Stream;
    } else {
      t->mode = Transfer::Mode::Buffer;
    }
    return n;
  }
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || t->head_done) return n;
  t->response.head.headers.emplace_back(lower(trim_ows(line.substr(0, colon))),
                                        std::string(trim_ows(line.substr(colon + 1))));
  return n;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  switch (t->mode) {
    case Transfer::Mode::Discard:
      return n;
    case Transfer::Mode::Stream:
      if (!t->stream->on_chunk(std::span<const char>(data, n))) {
        t->aborted_by_receiver = true;
        return 0;
      }
      return n;
    case Transfer::Mode::Undecided:
    case Transfer::Mode::Buffer:
      if (t->response.body.size() + n > t->settings->max_body_bytes) {
        t->too_large = true;
        return 0;
      }
      t->response.body.append(data, n);
      return n;
  }
  return 0;
}

int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  if (dlnow != t->last_dl || ulnow != t->last_ul) {
    t->last_dl = dlnow;
    t->last_ul = ulnow;
    t->touch();
    return 0;
  }
  if (std::chrono::steady_clock::now() - t->last_activity > t->settings->read_timeout) {
    t->timed_out = true;
    return 1;
  }
  return 0;
}

bool has_line_break(std::string_view value) {
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool has_header(const HttpHeaders& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return lower(h.first) == lower_name; });
}

struct Hop {
  std::string method;
  std::string url;
  std::optional<std::string> body;
  HttpHeaders headers;
};

struct CurlList {
  curl_slist* list = nullptr;
  ~CurlList() { curl_slist_free_all(list); }
  bool add(const std::string& line) {
    curl_slist* next = curl_slist_append(list, line.c_str());
    if (next == nullptr) return false;
    list = next;
    return true;
  }
};

}  // namespace

const std::string* HttpHead::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return &value;
  }
  return nullptr;
}

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpSettings settings) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return std::unexpected(curl_easy_strerror(global));
  std::shared_ptr<HttpClient> client(new HttpClient(settings));
  client->locks_ = std::make_unique<Locks>();
  CURLSH* share = curl_share_init();
  if (share == nullptr) return std::unexpected("curl_share_init failed");
  client->share_ = share;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share);
  curl_share_setopt(share, CURLSHOPT_USERDATA, &client->locks_->by_data);
  for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (auto rc = curl_share_setopt(share, CURLSHOPT_SHARE, data); rc != CURLSHE_OK) {
      return std::unexpected(curl_share_strerror(rc));
    }
  }
  return client;
}

HttpClient::HttpClient(HttpSettings settings) : settings_(settings) {}

HttpClient::~HttpClient() {
  if (share_ != nullptr) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

std::expected<HttpResponse, TransportError> HttpClient::perform(const HttpRequest& request,
                                                                const BodyStream* stream) const {
  // curl would put a value with a line break on the wire as given; refuse it before sending.
  for (const auto* list : {&request.headers, &request.origin_bound_headers}) {
    for (const auto& [name, value] : *list) {
      if (has_line_break(name) || has_line_break(value)) {
        return std::unexpected(TransportError{"invalid value for header `" + lower(name) +
                                              "`: contains a line break"});
      }
    }
  }
  const auto first_origin = origin_of(request.url);
  Hop hop{request.method, request.url, request.body, request.headers};
  bool keep_origin_bound = true;

  for (int redirects = 0;; ++redirects) {
    CURL* curl = curl_easy_init();
    if (curl == nullptr) return std::unexpected(TransportError{"curl_easy_init failed"});
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> guard(curl, curl_easy_cleanup);

    CurlList headers;
    for (const auto& [name, value] : hop.headers) headers.add(name + ": " + value);
    if (keep_origin_bound) {
      for (const auto& [name, value] : request.origin_bound_headers)
        headers.add(name + ": " + value);
    }
    // curl adds these on its own for bodies; the request says exactly what goes out.
    if (!has_header(hop.headers, "content-type")) headers.add("Content-Type:");
    headers.add("Expect:");

    Transfer t;
    t.settings = &settings_;
    t.stream = stream;
    char errbuf[CURL_ERROR_SIZE] = {0};

    curl_easy_setopt(curl, CURLOPT_SHARE, static_cast<CURLSH*>(share_));
    curl_easy_setopt(curl, CURLOPT_URL, hop.url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(settings_.connect_timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
    curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &t);

    if (hop.method == "GET") {
      curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else {
      if (hop.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
      if (hop.body || hop.method != "DELETE") {
        // curl reads the fields during the transfer: point at the hop's own bytes.
        static const char kEmpty[] = "";
        curl_easy_setopt(curl, CURLOPT_POST, 1L);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(hop.body ? hop.body->size() : 0));
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hop.body ? hop.body->data() : kEmpty);
      }
    }

    const CURLcode rc = curl_easy_perform(curl);
    if (rc != CURLE_OK) {
      if (t.timed_out) {
        return std::unexpected(TransportError{"operation timed out: no data received for " +
                                              std::to_string(settings_.read_timeout.count()) +
                                              " ms"});
      }
      if (t.too_large) {
        return std::unexpected(TransportError{"answer body exceeds the limit of " +
                                              std::to_string(settings_.max_body_bytes) + " bytes"});
      }
      if (t.aborted_by_receiver) {
        return std::unexpected(TransportError{"body transfer aborted by the receiver"});
      }
      std::string message = curl_easy_strerror(rc);
      if (errbuf[0] != '\0') message += std::string(": ") + errbuf;
      return std::unexpected(TransportError{std::move(message)});
    }

    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    char* next_url = nullptr;
    curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next_url);
    if (!is_redirect_status(status) || next_url == nullptr || t.mode != Transfer::Mode::Discard) {
      return std::move(t.response);
    }

    if (redirects >= settings_.max_redirects) {
      return std::unexpected(TransportError{"too many redirects (more than " +
                                            std::to_string(settings_.max_redirects) + ")"});
    }
    const std::string target = next_url;
    const auto from = origin_of(hop.url);
    const auto to = origin_of(target);
    if (!to || (to->scheme != "http" && to->scheme != "https")) {
      return std::unexpected(TransportError{"refused redirect to a URL that is not http or https"});
    }
    if (from && from->scheme == "https" && to->scheme == "http") {
      return std::unexpected(TransportError{"refused redirect from https to http"});
    }
    if (!first_origin || *to != *first_origin) keep_origin_bound = false;

    const bool to_get = (status == 303 && hop.method != "HEAD") ||
                        ((status == 301 || status == 302) && hop.method == "POST");
    if (to_get) {
      hop.method = "GET";
      hop.body.reset();
      std::erase_if(hop.headers, [](const auto& h) { return lower(h.first) == "content-type"; });
    }
    hop.url = target;
  }
}

}  // namespace quorvel::api

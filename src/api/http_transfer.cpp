/*
 * Carries one HTTP request through its redirects, with a fresh curl easy handle for a hop, and
 * sorts the answer's bytes into discarded, buffered or streamed. start_hop resets the hop's state
 * and sets up the handle; while curl runs it, on_header, on_body and on_progress write into the
 * Transfer they get as user pointer. end_hop then yields an outcome, or rewrites hop_ and returns
 * nothing, which asks for another start_hop. begin_head picks mode_ once a head is complete, and
 * on_body obeys it. Bodies for a consumer gather in waiting_ until hand_next or hand_whole takes
 * them out. Nothing here locks, so calls on one Transfer must not overlap.
 */
#include "api/http_transfer.hpp"

#include <algorithm>
#include <cctype>

namespace quorvel::api::detail {

namespace {

// While a consumer is busy this much more is kept in memory before the transfer is held.
constexpr size_t kWaitingLimit = size_t{1} << 20;
// Streamed bodies that leave the client's thread move in larger pieces.
constexpr long kConsumerBufferSize = 256 * 1024;

std::string lower(std::string_view s) {
  std::string out(s);
  // tolower is undefined for negative values, so a byte above 0x7F must pass through unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

std::string_view trim_ows(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  // curl hands header lines over with their CR LF still on; stripping them here is what makes the
  // blank line that ends a head come out empty.
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n')) {
    s.remove_suffix(1);
  }
  return s;
}

bool is_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

bool has_line_break(std::string_view value) {
  // The explicit length 3 keeps the NUL in the search set; a plain literal would end before it.
  return value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

bool has_header(const HttpHeaders& headers, std::string_view lower_name) {
  return std::any_of(headers.begin(), headers.end(),
                     [&](const auto& h) { return lower(h.first) == lower_name; });
}

}  // namespace

bool CurlList::add(const std::string& line) {
  // On failure curl_slist_append returns null and leaves the old list intact, so list is replaced
  // only after the check and the destructor can still free it.
  curl_slist* next = curl_slist_append(list, line.c_str());
  if (next == nullptr) return false;
  list = next;
  return true;
}

std::optional<Origin> origin_of(const std::string& url) {
  CURLU* u = curl_url();
  if (u == nullptr) return std::nullopt;
  std::optional<Origin> out;
  if (curl_url_set(u, CURLUPART_URL, url.c_str(), 0) == CURLUE_OK) {
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    // CURLU_DEFAULT_PORT fills in the scheme's port when the URL has none: an https URL without a
    // port gives "443" and so equals the same host written with :443. Scheme and host are
    // lowercased for the same comparison.
    if (curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_HOST, &host, 0) == CURLUE_OK &&
        curl_url_get(u, CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK) {
      out = Origin{lower(scheme), lower(host), port};
    }
    // The three parts are curl's allocations. Those not reached after a failed get are still null,
    // which curl_free accepts.
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
  }
  curl_url_cleanup(u);
  return out;
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  std::string_view line(data, n);
  if (line.starts_with("HTTP/")) {
    // A new status line: an interim (1xx) head or the next answer starts afresh.
    t->response_.head = HttpHead{};
    t->head_done_ = false;
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      unsigned code = 0;
      // Reads the digits after the first space, so "HTTP/2 200" gives 2, 20, 200. Stopping once
      // the value passes 65535 keeps a long run of digits from overflowing, and the min below
      // makes it fit uint16_t.
      for (size_t i = sp + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i) {
        code = code * 10 + static_cast<unsigned>(line[i] - '0');
        if (code > 65535) break;
      }
      t->response_.head.status = static_cast<uint16_t>(std::min(code, 65535u));
    }
    return n;
  }
  if (trim_ows(line).empty()) {
    const uint16_t status = t->response_.head.status;
    // Interim heads are followed by the real one; after the head only trailers can come.
    if ((status >= 100 && status < 200) || t->head_done_) return n;
    // Set before begin_head and left set for the rest of this answer: later lines are trailers and
    // must neither join the headers nor choose the mode again.
    t->head_done_ = true;
    t->begin_head();
    return n;
  }
  // The split is at the first colon, so a value may hold colons itself. Names are stored in lower
  // case, which lets begin_head look up "location" directly.
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || t->head_done_) return n;
  t->response_.head.headers.emplace_back(lower(trim_ows(line.substr(0, colon))),
                                         std::string(trim_ows(line.substr(colon + 1))));
  return n;
}

void Transfer::begin_head() {
  const HttpHead& head = response_.head;
  // A redirect status without a Location header is not discarded; it goes on to the caller as an
  // ordinary answer.
  if (is_redirect_status(head.status) && head.header("location") != nullptr) {
    mode_ = Mode::Discard;
  } else if (stream_ != nullptr && stream_->stream_body && stream_->stream_body(head)) {
    mode_ = Mode::Stream;
    if (stream_->consumer) {
      // With a consumer the head is copied and waits for hand_next or hand_whole; without one,
      // on_head runs right here inside curl's callback.
      head_waiting_ = head;
    } else if (stream_->on_head) {
      stream_->on_head(head);
    }
  } else {
    mode_ = Mode::Buffer;
  }
}

size_t Transfer::take_piece(const char* data, size_t n) {
  if (!stream_->consumer) {
    // Returning 0 for a non-empty piece makes curl fail the transfer with a write error; the flag
    // lets end_hop report the receiver as the cause.
    if (!stream_->on_chunk(std::span<const char>(data, n))) {
      aborted_by_receiver_ = true;
      return 0;
    }
    return n;
  }
  // With 900000 bytes waiting, a piece of 200000 would make 1100000, over the limit of 1048576, so
  // the transfer pauses. The piece must not be appended as well, or it would arrive twice.
  if (waiting_.size() + n <= kWaitingLimit) {
    waiting_.append(data, n);
    return n;
  }
  // curl keeps this piece and offers it again once the transfer resumes.
  paused_ = true;
  return CURL_WRITEFUNC_PAUSE;
}

void Transfer::hand_next() {
  const BodyStream* stream = stream_;
  // Head and piece are moved out of the Transfer before the call is built, so more data can gather
  // in waiting_ while the consumer works on these.
  std::optional<HttpHead> head = std::exchange(head_waiting_, std::nullopt);
  if (!stream->on_head) head.reset();
  // One call takes at most what one read from the socket could bring.
  std::string piece;
  if (waiting_.size() <= static_cast<size_t>(kConsumerBufferSize)) {
    piece = std::exchange(waiting_, std::string());
  } else {
    // With 600000 bytes waiting, successive calls take 262144, 262144 and 75712 bytes, if nothing
    // is added in between.
    piece = waiting_.substr(0, kConsumerBufferSize);
    waiting_.erase(0, kConsumerBufferSize);
  }
  // Marked busy before the hand-over; were it set afterwards, a call that had already returned
  // would leave the flag stuck.
  consumer_busy_ = true;
  handed_any_ = true;
  // The call owns its head and piece and captures the stream pointer instead of this, so it does
  // not touch the Transfer. The BodyStream must outlive the call. A false result means the
  // consumer refused the piece; an empty piece counts as accepted.
  hand_to_consumer([stream, head = std::move(head), piece = std::move(piece)] {
    if (head) stream->on_head(*head);
    return piece.empty() || stream->on_chunk(piece);
  });
}

bool Transfer::hand_whole() {
  // The order of the tests matters: a head waits only when begin_head found a stream, so stream_
  // is known to be non-null by the time on_whole is looked at.
  if (handed_any_ || !head_waiting_ || !stream_->on_whole) return false;
  const HttpHead head = *std::exchange(head_waiting_, std::nullopt);
  handed_any_ = true;
  stream_->on_whole(head, std::exchange(waiting_, std::string()));
  return true;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t n = size * count;
  t->touch();
  switch (t->mode_) {
    case Transfer::Mode::Discard:
      return n;
    case Transfer::Mode::Stream:
      return t->take_piece(data, n);
    case Transfer::Mode::Undecided:
    case Transfer::Mode::Buffer:
      // The limit applies to buffered bodies, not to streamed or discarded ones. A body of exactly
      // max_body_bytes still passes; one byte more returns 0, and curl ends the transfer.
      if (t->response_.body.size() + n > t->settings_.max_body_bytes) {
        t->too_large_ = true;
        return 0;
      }
      t->response_.body.append(data, n);
      return n;
  }
  return 0;
}

// Counts bytes sent and received as activity; the loop's timer judges the silence.
int on_progress(void* user, curl_off_t, curl_off_t dlnow, curl_off_t, curl_off_t ulnow) {
  auto* t = static_cast<Transfer*>(user);
  // curl calls this at intervals even when nothing moves, so just a changed counter counts as
  // activity. Touching on each call would hide a stalled connection.
  if (dlnow != t->last_dl_ || ulnow != t->last_ul_) {
    t->last_dl_ = dlnow;
    t->last_ul_ = ulnow;
    t->touch();
  }
  return 0;
}

// request_ is declared before first_origin_ and hop_, so both read the request after it has been
// moved in; reordering those members would break this. hop_ is a copy that redirects rewrite,
// while request_ keeps the origin-bound headers and the redirect rules. settings is held by
// reference and must outlive the Transfer.
Transfer::Transfer(uint64_t id, const HttpSettings& settings, HttpRequest request, const BodyStream* stream)
    : id_(id),
      settings_(settings),
      request_(std::move(request)),
      stream_(stream),
      first_origin_(origin_of(request_.url)),
      hop_{request_.method, request_.url, request_.body, request_.headers} {}

Transfer::~Transfer() { free_easy(); }

void Transfer::free_easy() {
  // The handle goes before the header list because curl keeps a pointer to the list and does not
  // copy it.
  if (easy_ != nullptr) curl_easy_cleanup(std::exchange(easy_, nullptr));
  header_lines_.reset();
}

std::optional<TransportError> Transfer::refused_header(const HttpRequest& request) {
  // Both lists are checked, and names as well as values. A NUL is refused too, since CurlList::add
  // passes a C string that would end there. The error names the header but leaves its value out.
  for (const auto* list : {&request.headers, &request.origin_bound_headers}) {
    for (const auto& [name, value] : *list) {
      if (has_line_break(name) || has_line_break(value)) {
        return TransportError{"invalid value for header `" + lower(name) + "`: contains a line break"};
      }
    }
  }
  return std::nullopt;
}

TransportError Transfer::timeout_error() const {
  return TransportError{"operation timed out: no data received for " +
                        std::to_string(settings_.read_timeout.count()) + " ms"};
}

TransportError Transfer::receiver_error() const {
  return TransportError{"body transfer aborted by the receiver"};
}

// Clears what belongs to one answer, while hop_, redirects_ and keep_origin_bound_ carry over from
// end_hop. The old handle goes first, as it still points at the header list and error buffer
// reused below.
std::expected<CURL*, TransportError> Transfer::start_hop(CURLSH* share, const SocketHooks& hooks) {
  free_easy();
  response_ = HttpResponse{};
  mode_ = Mode::Undecided;
  head_done_ = too_large_ = aborted_by_receiver_ = false;
  head_waiting_.reset();
  last_dl_ = last_ul_ = 0;
  // curl may leave the buffer untouched on failure, so a text from the previous hop has to be
  // cleared or end_hop could append it to a new error.
  errbuf_[0] = '\0';
  touch();

  CURL* curl = curl_easy_init();
  if (curl == nullptr) return std::unexpected(TransportError{"curl_easy_init failed"});
  easy_ = curl;

  header_lines_.emplace();
  CurlList& headers = *header_lines_;
  for (const auto& [name, value] : hop_.headers) headers.add(name + ": " + value);
  if (keep_origin_bound_) {
    for (const auto& [name, value] : request_.origin_bound_headers) headers.add(name + ": " + value);
  }
  // curl adds these on its own for bodies; the request says exactly what goes out.
  if (!has_header(hop_.headers, "content-type")) headers.add("Content-Type:");
  // Otherwise curl may announce a larger body with Expect: 100-continue and hold it back while it
  // waits for an interim answer.
  headers.add("Expect:");

  // Leads back from an easy handle to its Transfer through CURLINFO_PRIVATE.
  curl_easy_setopt(curl, CURLOPT_PRIVATE, this);
  curl_easy_setopt(curl, CURLOPT_SHARE, share);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETFUNCTION, hooks.open);
  curl_easy_setopt(curl, CURLOPT_OPENSOCKETDATA, hooks.user);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETFUNCTION, hooks.close);
  curl_easy_setopt(curl, CURLOPT_CLOSESOCKETDATA, hooks.user);
  curl_easy_setopt(curl, CURLOPT_URL, hop_.url.c_str());
  // Keeps curl from using signals for timeouts, which does not work in a program with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf_);
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // Redirects are left to end_hop, which checks the target and decides which headers go along.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_2TLS));
  // Calls to one server share one HTTP/2 connection instead of opening one each. Only over
  // TLS, where the handshake tells; in plain HTTP curl would wait for a whole answer.
  if (lower(std::string_view(hop_.url).substr(0, 6)) == "https:")
    curl_easy_setopt(curl, CURLOPT_PIPEWAIT, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings_.connect_timeout.count()));
  // No limit on the total time, so a long stream may run on as long as bytes keep moving; silence
  // is measured from last_activity_.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT, 0L);
  // Without this a proxy's answer to CONNECT would reach on_header and be taken for the head of
  // the real answer.
  curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list);
  curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(curl, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, this);
  // Progress reporting is off by default, and on_progress would not be called.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this);
  if (stream_ != nullptr && stream_->consumer)
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kConsumerBufferSize);

  if (hop_.method == "GET") {
    curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  } else {
    // CUSTOMREQUEST changes just the method word; the POST option below is what makes curl send a
    // body. A PUT thus uses both, and a DELETE without a body skips the POST part.
    if (hop_.method != "POST") curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, hop_.method.c_str());
    if (hop_.body || hop_.method != "DELETE") {
      // curl reads the fields during the transfer: point at the hop's own bytes.
      static const char kEmpty[] = "";
      curl_easy_setopt(curl, CURLOPT_POST, 1L);
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(hop_.body ? hop_.body->size() : 0));
      // The size is given separately, so the body may contain NUL bytes. A null pointer here would
      // make curl fetch the body from its read callback, hence the empty string for a missing one.
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, hop_.body ? hop_.body->data() : kEmpty);
    }
  }
  return curl;
}

std::optional<HttpResult> Transfer::end_hop(CURLcode rc) {
  if (rc != CURLE_OK) {
    // These flags come before curl's own code because both cases reach curl as a plain write
    // error, which would not tell the reason.
    if (too_large_) {
      return std::unexpected(TransportError{"answer body exceeds the limit of " +
                                            std::to_string(settings_.max_body_bytes) + " bytes"});
    }
    if (aborted_by_receiver_) return std::unexpected(receiver_error());
    std::string message = curl_easy_strerror(rc);
    if (errbuf_[0] != '\0') message += std::string(": ") + errbuf_;
    return std::unexpected(TransportError{std::move(message)});
  }

  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  char* next_url = nullptr;
  curl_easy_getinfo(easy_, CURLINFO_REDIRECT_URL, &next_url);
  // Statuses such as 304, or a redirect without a usable Location, are outcomes and return the
  // response as it is.
  if (!is_redirect_status(status) || next_url == nullptr || mode_ != Mode::Discard) {
    return std::move(response_);
  }

  const int max_redirects = request_.max_redirects.value_or(settings_.max_redirects);
  // With a limit of 3, redirects_ is 0, 1 and 2 for the redirects that pass, and the fourth is
  // refused. A limit of 0 refuses the first one.
  if (redirects_ >= max_redirects) {
    return std::unexpected(
        TransportError{"too many redirects (more than " + std::to_string(max_redirects) + ")"});
  }
  // next_url belongs to the easy handle, so it is copied before the next start_hop frees that
  // handle.
  const std::string target = next_url;
  const auto from = origin_of(hop_.url);
  const auto to = origin_of(target);
  if (!to || (to->scheme != "http" && to->scheme != "https")) {
    return std::unexpected(TransportError{"refused redirect to a URL that is not http or https"});
  }
  if (from && from->scheme == "https" && to->scheme == "http") {
    return std::unexpected(TransportError{"refused redirect from https to http"});
  }
  if (request_.check_redirect) {
    // A returned text refuses the target and becomes the error. This runs before hop_ is changed.
    if (auto refused = request_.check_redirect(target)) return std::unexpected(TransportError{*refused});
  }
  // Nothing sets this back to true: after going from one origin to another and back again, the
  // origin-bound headers still stay off.
  if (!first_origin_ || *to != *first_origin_) keep_origin_bound_ = false;

  // A 303 turns into GET except for HEAD, while 301 and 302 do so just for POST: a PUT answered
  // with 302 stays a PUT with its body. 307 and 308 keep method and body.
  const bool to_get =
      (status == 303 && hop_.method != "HEAD") || ((status == 301 || status == 302) && hop_.method == "POST");
  if (to_get) {
    hop_.method = "GET";
    hop_.body.reset();
    // Content-Type described the body that has just been dropped. The other hop headers go on to
    // the new target, even at another origin.
    std::erase_if(hop_.headers, [](const auto& h) { return lower(h.first) == "content-type"; });
  }
  hop_.url = target;
  ++redirects_;
  return std::nullopt;
}

}  // namespace quorvel::api::detail

/*
 * Drives all transfers on one thread, where an io_context waits for sockets and timers and tells a
 * curl multi handle what happened. A request enters through submit, is posted to begin, runs one
 * hop per address, and ends in finish, which records the outcome. Meanwhile dispatch passes body
 * pieces to the consumer, one call at a time, and hand_back completes the request once none are
 * left. Once the thread runs, the curl handles, running_ and watches_ are its own, so other
 * threads post to it instead of touching them.
 */
#include "api/http_loop.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/post.hpp>
#include <vector>

namespace quorvel::api {

namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

namespace {

const char kCancelled[] = "transfer cancelled";
const char kShutDown[] = "the HTTP client has shut down";

// One call of a streamed body's consumer; however it ends, run or dropped by a stopping
// pool, the loop hears back, so no transfer waits for it forever.
struct ConsumerCall {
  uint64_t id;
  std::function<bool()> call;
  std::function<void(uint64_t, bool)> returned;
  // Stays false when the call never ran, so a dropped job counts as a refusal and fails the
  // transfer.
  bool accepted = false;
  ~ConsumerCall() {
    if (returned) returned(id, accepted);
  }
};

}  // namespace

// The work guard keeps io_.run() from returning while nothing is queued; release_curl lets go of
// it.
HttpClient::Loop::Loop(HttpSettings settings) : settings_(settings), work_(io_.get_executor()), timer_(io_) {}

HttpClient::Loop::~Loop() {
  shutdown();
  // Does real work when open failed before the thread started; after a normal shutdown closed_ is
  // already set.
  release_curl();
}

// Must succeed before the first submit. On failure, handles already made stay in their members for
// the destructor to free.
std::expected<void, std::string> HttpClient::Loop::open() {
  multi_ = curl_multi_init();
  if (multi_ == nullptr) return std::unexpected(std::string("curl_multi_init failed"));
  share_ = curl_share_init();
  if (share_ == nullptr) return std::unexpected(std::string("curl_share_init failed"));
  // The multi handle shares connections and DNS among its transfers; TLS sessions are
  // shared here. Only the loop's thread touches either, so no locks.
  if (auto rc = curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION); rc != CURLSHE_OK) {
    return std::unexpected(std::string(curl_share_strerror(rc)));
  }
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, on_socket);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, on_timer);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_PIPELINING, CURLPIPE_MULTIPLEX);
  hooks_ = {open_socket, close_socket, this};
  try {
    // Started last, so the thread finds the handles and hooks complete.
    thread_ = std::thread([this] { io_.run(); });
  } catch (const std::system_error& e) {
    return std::unexpected(std::string(e.what()));
  }
  return {};
}

// Runs on the caller's thread. A refused request completes through done before this returns;
// others are built here and posted to the loop.
void HttpClient::Loop::submit(uint64_t id, HttpRequest request, const BodyStream* stream,
                              HttpCompletion done) {
  // Counted before the checks, so that fail_now and hand_back each take off exactly one.
  ++in_flight_;
  auto fail_now = [&](TransportError error) {
    --in_flight_;
    done(std::unexpected(std::move(error)));
  };
  if (closing_) return fail_now(TransportError{kShutDown});
  if (auto refused = detail::Transfer::refused_header(request)) return fail_now(std::move(*refused));
  auto transfer = std::make_unique<detail::Transfer>(id, settings_, std::move(request), stream);
  if (stream != nullptr && stream->consumer) {
    // A raw this, because the loop owns the transfer and with it this function; a shared pointer
    // would make the loop own itself.
    transfer->hand_to_consumer = [this, id, consumer = *stream->consumer](std::function<bool()> call) {
      auto job = std::make_unique<ConsumerCall>();
      job->id = id;
      job->call = std::move(call);
      // The job may sit in the consumer's queue for long, so it keeps the loop alive until it has
      // reported.
      job->returned = [loop = shared_from_this()](uint64_t id, bool accepted) {
        asio::post(loop->io_, [loop, id, accepted] { loop->consumer_returned(id, accepted); });
      };
      asio::post(consumer, [job = std::move(job)]() mutable {
        try {
          job->accepted = job->call();
        } catch (...) {
          // An exception must not escape into the consumer's pool; it counts as a refusal.
          job->accepted = false;
        }
        // Destroying the job reports the result now, not whenever the executor drops the handler.
        job.reset();
      });
    };
  }
  auto running = std::make_unique<Running>(io_, std::move(transfer), std::move(done));
  asio::post(io_, [self = shared_from_this(), running = std::move(running)]() mutable {
    self->begin(std::move(running));
  });
}

void HttpClient::Loop::begin(std::unique_ptr<Running> running) {
  const uint64_t id = running->transfer->id();
  Running& r = *running;
  // Entered before anything can fail, since finish leads to hand_back, which looks the transfer up
  // here.
  running_.emplace(id, std::move(running));
  // Asked again because shutdown may have begun after submit looked, and close_all may already
  // have gone over running_.
  if (closing_) return finish(r, std::unexpected(TransportError{kShutDown}));
  arm_idle(r, Clock::now() + settings_.read_timeout);
  start_hop(r);
}

// Serves the first request and, through collect_finished, each later hop. A failure ends the whole
// transfer, after which r may be gone.
void HttpClient::Loop::start_hop(Running& r) {
  auto easy = r.transfer->start_hop(share_, hooks_);
  if (!easy) return finish(r, std::unexpected(std::move(easy.error())));
  if (CURLMcode rc = curl_multi_add_handle(multi_, *easy); rc != CURLM_OK) {
    return finish(r, std::unexpected(TransportError{curl_multi_strerror(rc)}));
  }
  // Set only once the handle was added, so finish knows whether there is one to remove.
  r.in_multi = true;
}

void HttpClient::Loop::cancel(uint64_t id) {
  // The id travels instead of a reference: a transfer already handed back is simply not found, and
  // one with an outcome keeps it.
  asio::post(io_, [self = shared_from_this(), id] {
    auto it = self->running_.find(id);
    if (it == self->running_.end() || it->second->outcome) return;
    self->finish(*it->second, std::unexpected(TransportError{kCancelled}));
  });
}

// Ends curl's part and records the outcome. The dispatch at the end may hand the transfer back and
// destroy r, so callers must not touch r afterwards.
void HttpClient::Loop::finish(Running& r, HttpResult outcome) {
  if (r.in_multi) {
    curl_multi_remove_handle(multi_, r.transfer->easy());
    r.in_multi = false;
  }
  r.transfer->free_easy();
  // After a failure the pieces still queued are dropped; after a success they must reach the
  // consumer before the caller resumes.
  if (!outcome) r.transfer->drop_waiting();
  r.outcome = std::move(outcome);
  r.idle.cancel();
  dispatch(r);
}

// Takes the next step of a transfer: hand over a whole body, hand over waiting pieces, report the
// outcome, or resume a paused transfer. Each consumer call that returns leads back here, which
// keeps the chain going.
void HttpClient::Loop::dispatch(Running& r) {
  detail::Transfer& t = *r.transfer;
  // A consumer call still running uses the caller's stream: the caller waits for it.
  if (t.consumer_busy()) return;
  if (r.outcome && r.outcome->has_value() && t.hand_whole()) return hand_back(t.id());
  if (t.has_waiting()) return t.hand_next();
  if (r.outcome) return hand_back(t.id());
  if (t.paused() && r.in_multi) {
    // Kept by value, as collect_finished may hand this transfer back and destroy r and t.
    const uint64_t id = t.id();
    // Comes before the unpausing, because curl can deliver data from inside curl_easy_pause and
    // the transfer may pause anew there.
    t.resumed();
    curl_easy_pause(t.easy(), CURLPAUSE_CONT);
    collect_finished();
    // What curl delivered on resuming goes on too.
    if (auto it = running_.find(id); it != running_.end()) dispatch(*it->second);
  }
}

void HttpClient::Loop::dispatch_waiting() {
  // Ids are gathered first: dispatch can erase entries from running_, which would break the loop
  // over it.
  dispatching_.clear();
  for (const auto& [id, r] : running_) {
    if (!r->outcome && r->transfer->has_waiting() && !r->transfer->consumer_busy())
      dispatching_.push_back(id);
  }
  for (uint64_t id : dispatching_) {
    if (auto it = running_.find(id); it != running_.end()) dispatch(*it->second);
  }
}

void HttpClient::Loop::hand_back(uint64_t id) {
  // Taking the entry out first ensures that done is called once per transfer.
  auto node = running_.extract(id);
  if (node.empty()) return;
  std::unique_ptr<Running> r = std::move(node.mapped());
  HttpResult outcome = std::move(*r->outcome);
  HttpCompletion done = std::move(r->done);
  // The transfer goes before done is called, since the caller may then free the stream the
  // transfer was given.
  r.reset();
  --in_flight_;
  done(std::move(outcome));
  // During shutdown the last transfer to leave releases curl, which in turn lets the thread end.
  if (closing_ && running_.empty()) release_curl();
}

void HttpClient::Loop::consumer_returned(uint64_t id, bool accepted) {
  auto it = running_.find(id);
  if (it == running_.end()) return;
  Running& r = *it->second;
  r.transfer->consumer_returned();
  if (!accepted) {
    r.transfer->drop_waiting();
    if (!r.outcome) return finish(r, std::unexpected(r.transfer->receiver_error()));
    // A refusal turns a recorded success into an error, while an earlier failure keeps its own
    // text.
    if (r.outcome->has_value()) r.outcome = std::unexpected(r.transfer->receiver_error());
  }
  dispatch(r);
}

void HttpClient::Loop::arm_idle(Running& r, Clock::time_point at) {
  // A new expiry cancels a wait still pending; its handler then gets an error and does nothing.
  r.idle.expires_at(at);
  r.idle.async_wait([this, id = r.transfer->id()](const boost::system::error_code& ec) {
    if (!ec) idle_check(id);
  });
}

void HttpClient::Loop::idle_check(uint64_t id) {
  auto it = running_.find(id);
  if (it == running_.end() || it->second->outcome) return;
  Running& r = *it->second;
  const auto now = Clock::now();
  // Time the consumer takes is not the server's silence.
  if (r.transfer->consumer_busy()) return arm_idle(r, now + settings_.read_timeout);
  // Arriving data does not move the timer. With a limit of 30 s and the last byte at 20 s, the
  // check at 30 s rearms for 50 s.
  const auto due = r.transfer->last_activity() + settings_.read_timeout;
  if (now < due) return arm_idle(r, due);
  finish(r, std::unexpected(r.transfer->timeout_error()));
}

int HttpClient::Loop::on_timer(CURLM*, long timeout_ms, void* user) {
  auto* loop = static_cast<Loop*>(user);
  // A negative timeout is curl's way of asking for its timer to be deleted.
  if (timeout_ms < 0) {
    loop->timer_.cancel();
    return 0;
  }
  // curl must not be called back from inside itself: the timer fires from the loop. A
  // timeout of 0 (a transfer just added) is a plain post, which costs no timer round.
  if (timeout_ms == 0) {
    loop->timer_.cancel();
    asio::post(loop->io_, [loop] { loop->act(CURL_SOCKET_TIMEOUT, 0); });
    return 0;
  }
  loop->timer_.expires_after(std::chrono::milliseconds(timeout_ms));
  loop->timer_.async_wait([loop](const boost::system::error_code& ec) {
    if (!ec) loop->act(CURL_SOCKET_TIMEOUT, 0);
  });
  return 0;
}

// Creates curl's sockets here so that one Watch follows each from opening to closing, however
// often curl changes what it polls for.
curl_socket_t HttpClient::Loop::open_socket(void* user, curlsocktype, curl_sockaddr* address) {
  auto* loop = static_cast<Loop*>(user);
  const int fd = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  if (fd < 0) return CURL_SOCKET_BAD;
  std::shared_ptr<Watch> w;
  try {
    w = std::make_shared<Watch>(loop->io_, fd);
  } catch (...) {
    ::close(fd);
    return CURL_SOCKET_BAD;
  }
  w->ours = true;
  if (auto old = loop->watches_.find(fd); old != loop->watches_.end()) {
    // The system reuses descriptor numbers, so a watch still found under this one belongs to a
    // closed socket. It is released, not closed, because the number now means the new socket.
    old->second->closed = true;
    old->second->descriptor.release();
  }
  loop->watches_[fd] = std::move(w);
  return fd;
}

int HttpClient::Loop::close_socket(void* user, curl_socket_t s) {
  auto* loop = static_cast<Loop*>(user);
  if (auto it = loop->watches_.find(s); it != loop->watches_.end()) {
    // The flag silences handlers that still hold this watch, and release gives up the descriptor
    // without closing it, so that ::close below is the one that does.
    it->second->closed = true;
    it->second->descriptor.release();
    loop->watches_.erase(it);
  }
  return ::close(s);
}

int HttpClient::Loop::on_socket(CURL*, curl_socket_t s, int what, void* user, void* socketp) {
  static_cast<Loop*>(user)->watch_socket(s, what, static_cast<Watch*>(socketp));
  return 0;
}

// Brings the watch for s in line with what curl wants to hear. known is the pointer stored by
// curl_multi_assign, or null when none was stored.
void HttpClient::Loop::watch_socket(curl_socket_t s, int what, Watch* known) {
  auto it = watches_.find(s);
  if (what == CURL_POLL_REMOVE) {
    if (it == watches_.end()) return;
    // A wait still pending is not cancelled; ready drops its news because nothing is wanted.
    it->second->wanted = 0;
    // Our own sockets are dropped when curl closes them; others (the resolver's) now.
    if (!it->second->ours) {
      it->second->closed = true;
      it->second->descriptor.release();
      watches_.erase(it);
    }
    return;
  }
  std::shared_ptr<Watch> w;
  if (it != watches_.end() && (it->second.get() == known || it->second->ours)) {
    w = it->second;
  } else {
    // Not one of ours and not known to curl: a descriptor number used again.
    if (it != watches_.end()) {
      it->second->closed = true;
      it->second->descriptor.release();
      watches_.erase(it);
    }
    try {
      w = std::make_shared<Watch>(io_, s);
    } catch (...) {
      return;
    }
    watches_[s] = w;
  }
  // curl passes this pointer back as known next time, which tells a watch still in use from one
  // left under a reused number.
  if (known != w.get()) curl_multi_assign(multi_, s, w.get());
  w->wanted = what & CURL_POLL_INOUT;
  arm(w);
}

// Starts just the waits that are wanted and not under way, so a watch has at most one for reading
// and one for writing.
void HttpClient::Loop::arm(const std::shared_ptr<Watch>& w) {
  if (w->closed) return;
  if ((w->wanted & CURL_POLL_IN) && !w->reading) wait_for(w, true);
  if ((w->wanted & CURL_POLL_OUT) && !w->writing) wait_for(w, false);
}

void HttpClient::Loop::wait_for(const std::shared_ptr<Watch>& w, bool read) {
  (read ? w->reading : w->writing) = true;
  // Asio's waits see edges; curl wants to hear of a socket that is ready already too.
  pollfd p{w->descriptor.native_handle(), static_cast<short>(read ? POLLIN : POLLOUT), 0};
  if (::poll(&p, 1, 0) > 0) {
    // Posted, not called: this can run inside curl's socket callback, and ready calls into curl.
    asio::post(io_, [this, w, read] { ready(w, read, false); });
    return;
  }
  using Wait = asio::posix::descriptor_base::wait_type;
  w->descriptor.async_wait(read ? Wait::wait_read : Wait::wait_write,
                           [this, w, read](const boost::system::error_code& ec) {
                             if (ec == asio::error::operation_aborted) {
                               (read ? w->reading : w->writing) = false;
                               // Releasing the descriptor also ends waits this way; arm then sees
                               // closed and stops.
                               arm(w);
                               return;
                             }
                             ready(w, read, static_cast<bool>(ec));
                           });
}

void HttpClient::Loop::ready(const std::shared_ptr<Watch>& w, bool read, bool failed) {
  (read ? w->reading : w->writing) = false;
  if (w->closed) return;
  const int bit = read ? CURL_POLL_IN : CURL_POLL_OUT;
  // curl may have lost interest while the wait was pending.
  if ((w->wanted & bit) == 0) return;
  act(w->descriptor.native_handle(), failed ? CURL_CSELECT_ERR : (read ? CURL_CSELECT_IN : CURL_CSELECT_OUT));
  // A wait fires once, so the next one starts here. If act made curl close the socket, arm sees
  // the flag and does nothing.
  arm(w);
}

void HttpClient::Loop::act(curl_socket_t s, int bits) {
  // Events queued before release_curl can still arrive after it.
  if (multi_ == nullptr) return;
  int running = 0;
  curl_multi_socket_action(multi_, s, bits, &running);
  collect_finished();
  // Everything this event brought is in; a head and its first pieces leave in one call.
  dispatch_waiting();
}

void HttpClient::Loop::collect_finished() {
  int left = 0;
  while (CURLMsg* m = curl_multi_info_read(multi_, &left)) {
    if (m->msg != CURLMSG_DONE) continue;
    // Both values are copied out because the message is no longer valid once its handle leaves the
    // multi handle.
    CURL* easy = m->easy_handle;
    const CURLcode rc = m->data.result;
    char* user = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &user);
    auto it = running_.find(reinterpret_cast<detail::Transfer*>(user)->id());
    if (it == running_.end()) continue;
    Running& r = *it->second;
    curl_multi_remove_handle(multi_, easy);
    r.in_multi = false;
    auto outcome = r.transfer->end_hop(rc);
    if (outcome) {
      finish(r, std::move(*outcome));
    } else {
      start_hop(r);
    }
  }
}

void HttpClient::Loop::close_all() {
  std::vector<uint64_t> ids;
  for (const auto& [id, r] : running_) {
    // Transfers that have an outcome are just waiting for their consumer and leave through
    // hand_back.
    if (!r->outcome) ids.push_back(id);
  }
  for (uint64_t id : ids) {
    if (auto it = running_.find(id); it != running_.end()) {
      finish(*it->second, std::unexpected(TransportError{kShutDown}));
    }
  }
  // If consumer calls are still running, the last hand_back releases curl instead.
  if (running_.empty()) release_curl();
}

void HttpClient::Loop::release_curl() {
  // Reached from close_all, hand_back and the destructor, so later calls must do nothing.
  if (closed_) return;
  closed_ = true;
  // Closes the kept connections through our close hook, so the watches go with them.
  if (multi_ != nullptr) curl_multi_cleanup(std::exchange(multi_, nullptr));
  // The share goes after the multi handle, whose connections may still use it.
  if (share_ != nullptr) curl_share_cleanup(std::exchange(share_, nullptr));
  timer_.cancel();
  for (auto& [fd, w] : watches_) {
    w->closed = true;
    w->descriptor.release();
  }
  watches_.clear();
  // With the guard gone, io_.run() returns once the remaining handlers are done, and a join in
  // shutdown can complete.
  work_.reset();
}

// May be called repeatedly: closing_ lets close_all be posted once, and the lock keeps two callers
// from joining the same thread.
void HttpClient::Loop::shutdown() {
  std::lock_guard lock(shutdown_mutex_);
  if (!closing_.exchange(true) && thread_.joinable()) {
    asio::post(io_, [this] { close_all(); });
  }
  if (!thread_.joinable()) return;
  if (std::this_thread::get_id() == thread_.get_id()) {
    // A thread cannot join itself, which would be asked of it when shutdown is called from a
    // handler on the loop.
    thread_.detach();
  } else {
    thread_.join();
  }
}

}  // namespace quorvel::api

/*
 * Lets one launcher per user and configuration folder hold an abstract Unix socket name, and has
 * later starts pass it their arguments and folder. A start first tries to bind the name; if it is
 * taken, it connects, sends one message and waits for the other side to close. The holder's socket
 * listens from the claim on, but connections are accepted only once serve() has put it on the GLib
 * main loop. There each connection is read without blocking until its end, decoded and given to
 * the handler. The guard owns socket and source, and can release and reclaim the name.
 */
#include "shell/single_instance.hpp"

#include <glib-unix.h>
#include <glib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>
#include <utility>

#include "platform/read_file.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::shell {

namespace {

// A second start sends a few hundred bytes; anything beyond this is not one.
constexpr size_t kMaxMessage = 64 * 1024;
// Forty tries with a pause of 25 ms each make about one second of waiting before the claim gives
// up.
constexpr int kClaimAttempts = 40;
constexpr auto kClaimPause = std::chrono::milliseconds(25);

// In the abstract namespace every byte within the length belongs to the name, so the length must
// be exact: a 5-byte name gives the family field plus 1 + 5. Binding and connecting both use this
// method, so a name too long for the field is cut alike on both sides.
sockaddr_un address_for(const std::string& name, socklen_t& length) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // Abstract namespace: a leading NUL, then the name without a terminator.
  const size_t n = std::min(name.size(), sizeof(addr.sun_path) - 1);
  std::memcpy(addr.sun_path + 1, name.data(), n);
  length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + n);
  return addr;
}

std::string os_error(const char* what) { return std::string(what) + ": " + platform::os_error_text(errno); }

// cwd, NUL, then every argument followed by NUL.
std::string encode(const std::vector<std::string>& args, const std::string& cwd) {
  std::string out = cwd;
  out += '\0';
  for (const auto& a : args) {
    out += a;
    out += '\0';
  }
  return out;
}

// "/home\0app\0-x\0" gives the folder "/home" and the arguments "app" and "-x". Text after the
// last NUL means the message was cut off, and a message without a NUL, such as an empty one, is
// refused as well. A folder alone is valid and gives no arguments.
bool decode(const std::string& message, std::vector<std::string>& args, std::string& cwd) {
  size_t end = message.find('\0');
  if (end == std::string::npos) return false;
  cwd = message.substr(0, end);
  for (size_t start = end + 1; start < message.size(); start = end + 1) {
    end = message.find('\0', start);
    if (end == std::string::npos) return false;
    args.push_back(message.substr(start, end - start));
  }
  return true;
}

bool write_all(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a closed peer into
    // an error; otherwise SIGPIPE would end this process.
    ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Bounds each send and recv, so a holder that hangs cannot keep a second start waiting forever.
void set_timeouts(int fd, int seconds) {
  timeval tv{seconds, 0};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

// Sends the message, then waits until the first instance has read it and closed.
void hand_over(int fd, const std::string& message) {
  set_timeouts(fd, 5);
  if (write_all(fd, message)) {
    ::shutdown(fd, SHUT_WR);
    // The holder sends nothing back; recv returns 0 once it closes, or -1 when the timeout runs
    // out.
    char sink[64];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
  }
  ::close(fd);
}

struct BindFailure {
  int error;  // EADDRINUSE: the name is held
  std::string text;
};

// A listening socket bound to the name.
std::expected<int, BindFailure> bind_name(const std::string& name) {
  socklen_t length = 0;
  const sockaddr_un addr = address_for(name, length);
  // Non-blocking, so the accept loop in on_incoming ends when no connection is left and does not
  // stall the main loop.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return std::unexpected(BindFailure{errno, os_error("socket")});
  const char* step = "bind";
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&addr), length) == 0) {
    if (::listen(fd, 16) == 0) return fd;
    step = "listen";
  }
  // Taken before the close, which may overwrite errno.
  BindFailure failure{errno, os_error(step)};
  ::close(fd);
  return std::unexpected(std::move(failure));
}

struct Server {
  int listen_fd;
  SecondInstanceHandler handler;
};

// One second start being read. It belongs to its GLib source and is freed by close_connection; the
// shared server keeps the handler alive even if the listening source is removed meanwhile.
struct Connection {
  std::shared_ptr<Server> server;
  int fd;
  std::string data;
};

// Collects the message over as many wake-ups as it takes. It is decoded only at the end of the
// stream, because a single read may stop in the middle of an argument.
gboolean on_readable(gint fd, GIOCondition, gpointer user) {
  auto* c = static_cast<Connection*>(user);
  char buffer[4096];
  for (;;) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n > 0) {
      c->data.append(buffer, static_cast<size_t>(n));
      // Removing the source also runs close_connection, so an oversized message is dropped unread
      // and its socket closed.
      if (c->data.size() > kMaxMessage) return G_SOURCE_REMOVE;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return G_SOURCE_CONTINUE;
    break;  // end of the message, or a broken connection
  }
  std::vector<std::string> args;
  std::string cwd;
  // The sender is still waiting for the close, which follows only after the handler returns. A
  // slow handler therefore holds up the second start, up to its timeout.
  if (decode(c->data, args, cwd) && c->server->handler) c->server->handler(std::move(args), std::move(cwd));
  return G_SOURCE_REMOVE;
}

void close_connection(gpointer user) {
  auto* c = static_cast<Connection*>(user);
  ::close(c->fd);
  delete c;
}

gboolean on_incoming(gint listen_fd, GIOCondition, gpointer user) {
  const auto& server = *static_cast<std::shared_ptr<Server>*>(user);
  // Takes every waiting connection in one wake-up.
  for (;;) {
    int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) break;
    // Anyone on the machine can connect to an abstract name: only our own user may ask.
    ucred peer{};
    socklen_t len = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != ::getuid()) {
      ::close(fd);
      continue;
    }
    // The connection copies the shared server pointer, and close_connection is the one place that
    // frees it, however the source ends.
    g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                       on_readable, new Connection{server, fd, {}}, close_connection);
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace

// The moved-from guard is left with -1 and 0, the values for "nothing held", so releasing it does
// nothing and the socket has one owner.
InstanceGuard::InstanceGuard(InstanceGuard&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      source_(std::exchange(other.source_, 0)),
      name_(std::move(other.name_)),
      handler_(std::move(other.handler_)) {}

InstanceGuard& InstanceGuard::operator=(InstanceGuard&& other) noexcept {
  if (this != &other) {
    // Gives up the name held so far, which would otherwise leak with its source.
    release();
    fd_ = std::exchange(other.fd_, -1);
    source_ = std::exchange(other.source_, 0);
    name_ = std::move(other.name_);
    handler_ = std::move(other.handler_);
  }
  return *this;
}

void InstanceGuard::serve(SecondInstanceHandler handler) {
  handler_ = std::move(handler);
  // The handler is stored even without a socket, so a later reclaim() can start serving with it.
  if (fd_ < 0) return;
  // A second call replaces the source; two on one socket would compete for connections.
  if (source_) g_source_remove(source_);
  source_ = g_unix_fd_add_full(G_PRIORITY_DEFAULT, fd_, G_IO_IN, on_incoming,
                               new std::shared_ptr<Server>(std::make_shared<Server>(Server{fd_, handler_})),
                               [](gpointer p) { delete static_cast<std::shared_ptr<Server>*>(p); });
}

// Does nothing while the name is held. Otherwise it tries once, without retries, and resumes
// serving if a handler was set before.
std::expected<void, std::string> InstanceGuard::reclaim() {
  if (fd_ >= 0) return {};
  auto bound = bind_name(name_);
  if (!bound) return std::unexpected(bound.error().text);
  fd_ = *bound;
  if (handler_) serve(handler_);
  return {};
}

// The source goes before the socket, or the main loop would poll a closed descriptor. Name and
// handler stay for reclaim(), and calling this twice is harmless.
void InstanceGuard::release() {
  if (source_) g_source_remove(source_);
  source_ = 0;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

std::string single_instance_name(std::string_view identifier) {
  // FNV-1a of the configuration folder: stable across builds, short enough for the name.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : std::string_view(g_get_user_config_dir())) {
    hash = (hash ^ c) * 1099511628211ull;
  }
  char hex[17];
  // Always 16 digits with leading zeros, plus the terminator. User id and hash keep users and
  // configuration folders apart.
  std::snprintf(hex, sizeof hex, "%016llx", static_cast<unsigned long long>(hash));
  return std::string(identifier) + "-sim-" + std::to_string(::getuid()) + "-" + hex;
}

// Has three outcomes: a guard when this process now holds the name, an empty optional when a
// running instance was reached and this start should end, or an error text. The empty optional
// does not prove that the message was accepted.
std::expected<std::optional<InstanceGuard>, std::string> claim_single_instance(
    std::string_view identifier, const std::vector<std::string>& args, const std::string& cwd) {
  const std::string name = single_instance_name(identifier);
  socklen_t length = 0;
  const sockaddr_un addr = address_for(name, length);
  const auto* sa = reinterpret_cast<const sockaddr*>(&addr);
  for (int attempt = 0; attempt < kClaimAttempts; ++attempt) {
    auto bound = bind_name(name);
    if (bound) return std::optional<InstanceGuard>(InstanceGuard(*bound, name));
    // Only a name in use is worth another look; any other failure would come back on each attempt.
    if (bound.error().error != EADDRINUSE) return std::unexpected(bound.error().text);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(os_error("socket"));
    if (::connect(fd, sa, length) == 0) {
      hand_over(fd, encode(args, cwd));
      return std::optional<InstanceGuard>();
    }
    // Saved because close may change errno; it is put back below since os_error reads it from
    // there.
    const int connect_errno = errno;
    ::close(fd);
    // Refused: the holder has bound but not yet listens, or is just ending. Try again.
    if (connect_errno != ECONNREFUSED && connect_errno != EAGAIN) {
      errno = connect_errno;
      return std::unexpected(os_error("connect"));
    }
    std::this_thread::sleep_for(kClaimPause);
  }
  return std::unexpected("the running instance neither answers nor lets go of its name");
}

std::vector<std::string> own_arguments() {
  // The kernel reports size 0 for it; the bytes read count. Far above any argument list
  // the system lets a process start with.
  constexpr size_t kArgumentsLimit = 64 * 1024 * 1024;
  // If the read fails, the list is empty, and start_process then supplies the program's path as
  // args[0].
  const std::string all = platform::read_file("/proc/self/cmdline", kArgumentsLimit).value_or(std::string());
  std::vector<std::string> args;
  size_t start = 0;
  // The last NUL adds no empty argument: for "a\0b\0" start goes 0, 2, 4 and stops at the size. An
  // empty argument in the middle is kept.
  while (start < all.size()) {
    size_t end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

std::string own_working_folder() {
  g_autofree char* cwd = g_get_current_dir();
  return cwd ? cwd : "";
}

}  // namespace quorvel::shell

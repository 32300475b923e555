/*
 * Waits on the loopback listener for the browser's redirect and turns it into an authorisation
 * code or an error text. Connections are served one after another: the request line is read, its
 * target is brought into a form the strict URL parser accepts, and path and form pairs decide the
 * outcome. A request for another path gets a not-found page and the wait goes on, while the
 * callback path ends it, with a code or with a failure. Parsing needs no socket, so it can be
 * called by itself.
 */
#include "account/login_callback.hpp"

#include <array>
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/url/parse.hpp>
#include <map>
#include <optional>
#include <vector>

#include "account/texts.hpp"
#include "account/uri_escape.hpp"
#include "account/utf8.hpp"
#include "platform/env.hpp"
#include "platform/sys_error.hpp"

namespace quorvel::account {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

bool is_single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }

// The escaped spellings are 4 to 6 bytes long, so other lengths are turned away before a string is
// built.
bool is_double_dot(std::string_view s) {
  if (s == "..") return true;
  if (s.size() < 4 || s.size() > 6) return false;
  // ".%2e", "%2e.", "%2e%2e" in either case.
  std::string lower(s);
  for (char& c : lower) c = (c == 'E') ? 'e' : c;
  return lower == ".%2e" || lower == "%2e." || lower == "%2e%2e";
}

// The path as the URL standard leaves it: dot segments resolved, an empty path as "/".
std::string normalized_path(std::string_view encoded_path) {
  // Segments are collected and a double dot takes back the one before it: "/a/../callback"
  // collects "a", drops it, collects "callback" and gives "/callback".
  if (encoded_path.empty()) return "/";
  std::vector<std::string_view> out;
  std::string_view rest = encoded_path.substr(1);
  for (;;) {
    std::size_t slash = rest.find('/');
    std::string_view segment = rest.substr(0, slash);
    bool last = slash == std::string_view::npos;
    if (is_double_dot(segment)) {
      // A double dot at the root has nothing to take back and is dropped.
      if (!out.empty()) out.pop_back();
      if (last) out.emplace_back();
    } else if (is_single_dot(segment)) {
      // A dot segment at the end leaves an empty segment, which keeps the trailing slash:
      // "/callback/." becomes "/callback/", which is not the callback path.
      if (last) out.emplace_back();
    } else {
      out.push_back(segment);
    }
    if (last) break;
    rest.remove_prefix(slash + 1);
  }
  std::string path;
  for (auto segment : out) {
    path += '/';
    path += segment;
  }
  return path.empty() ? "/" : path;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The URL standard takes a request target more leniently than RFC 3986: a stray "%" or a
// byte outside the URL character set is kept (we percent-encode it, which decodes back to
// the same bytes) and "\" in the path counts as "/". This brings a target into the form
// the stricter parser accepts with the same meaning.
std::string lenient_target(std::string_view target) {
  std::string out;
  bool in_path = true;
  bool in_fragment = false;
  for (std::size_t i = 0; i < target.size(); ++i) {
    const char c = target[i];
    // Only a backslash before the first "?" or "#" is a separator; later ones are data and go
    // through the escaping below.
    if (c == '\\' && in_path) {
      out += '/';
    } else if (c == '?' && !in_fragment) {
      in_path = false;
      out += '?';
    } else if (c == '#' && !in_fragment) {
      in_path = false;
      in_fragment = true;
      out += '#';
    } else {
      append_uri_escaped(out, target, i);
    }
  }
  return out;
}

// "+" to a blank, then percent escapes; a "%" without two hex digits stays as it is.
std::string form_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      bytes += ' ';
    } else if (c == '%' && is_escape_at(text, i)) {
      // Two hex digits make one byte: "%C3" gives 12 * 16 + 3 = 195. The result is not looked at
      // again, so "%2B" stays a plus and does not become a blank.
      bytes += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      bytes += c;
    }
  }
  // The UTF-8 repair has to wait for all the bytes, since one character can span several escapes,
  // as "%C3%BC" does.
  return utf8_lossy(bytes);
}

// Later occurrences of a key replace earlier ones.
std::map<std::string, std::string> parse_form(std::string_view query) {
  std::map<std::string, std::string> pairs;
  while (!query.empty()) {
    // Splitting comes before decoding, so an escaped "&" or "=" stays inside its key or value.
    std::size_t amp = query.find('&');
    std::string_view part = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (part.empty()) continue;
    // Only the first "=" separates: "code=a=b" gives the value "a=b", and a part without one is a
    // key with an empty value.
    std::size_t eq = part.find('=');
    std::string key = form_decode(part.substr(0, eq));
    std::string value = eq == std::string_view::npos ? std::string() : form_decode(part.substr(eq + 1));
    pairs[std::move(key)] = std::move(value);
  }
  return pairs;
}

std::string page_html(std::string_view text) {
  std::string page =
      "<!doctype html><html lang=\"de\"><head><meta charset=\"utf-8\"><title>Quorvel</title>"
      "</head><body style=\"font-family:sans-serif;text-align:center;margin-top:20vh\"><p>";
  page += text;
  page += "</p></body></html>";
  return page;
}

// Reads one request head; gives its request line, or none when the connection is to be
// closed without an answer (read failure, not UTF-8, too long).
asio::awaitable<std::optional<std::string>> read_request_line(tcp::socket& socket,
                                                              std::size_t max_head_bytes) {
  std::string buffer;
  std::size_t pos = 0;
  std::optional<std::string> request_line;
  std::array<char, 8192> chunk;
  bool ended = false;
  for (;;) {
    // pos is the start of the first line not yet handled. One read may bring several lines or part
    // of one, and an unfinished line stays in the buffer for the next read.
    for (std::size_t nl; (nl = buffer.find('\n', pos)) != std::string::npos;) {
      std::string_view line(buffer.data() + pos, nl + 1 - pos);
      // Checked by whole lines, because a chunk may end in the middle of a character.
      if (!platform::is_valid_utf8(line)) co_return std::nullopt;
      pos = nl + 1;
      if (pos > max_head_bytes) co_return std::nullopt;
      if (!request_line) {
        // At most two bytes with the line end counted ends the head, which covers both "\r\n" and
        // a bare "\n".
        request_line.emplace(line);
      } else if (line.size() <= 2) {
        co_return request_line;
      }
    }
    // The peer stopped sending before a blank line. The request line read so far still counts, or
    // else the unfinished tail stands in for it, which may be empty.
    if (ended) {
      std::string_view tail(buffer.data() + pos, buffer.size() - pos);
      if (!platform::is_valid_utf8(tail)) co_return std::nullopt;
      if (!request_line) request_line.emplace(tail);
      co_return request_line;
    }
    if (buffer.size() > max_head_bytes) co_return std::nullopt;
    // Leaves room for one byte past the limit, so that an oversized head can be noticed. With a
    // limit of 100 and 90 bytes held, up to 11 are read, and 101 closes the connection on the next
    // pass. The check above keeps the subtraction from wrapping and the room at 1 or more.
    std::size_t room = std::min(chunk.size(), max_head_bytes + 1 - buffer.size());
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(chunk.data(), room),
                                                   asio::as_tuple(asio::use_awaitable));
    buffer.append(chunk.data(), n);
    if (ec == asio::error::eof) {
      ended = true;
    } else if (ec) {
      co_return std::nullopt;
    }
  }
}

// The second word of "GET /callback HTTP/1.1" is the target. With fewer than two words it is
// empty, which parse_callback reads as the path "/" and so not the callback.
std::string request_target(std::string_view request_line) {
  auto words = split_unicode_whitespace(request_line);
  return words.size() >= 2 ? words[1] : std::string();
}

void close_quietly(tcp::socket& socket) {
  boost::system::error_code ignored;
  socket.close(ignored);
}

}  // namespace

CallbackOutcome parse_callback(std::string_view target, std::string_view expected_state) {
  // Scheme and host only complete the address for the parser; the decision rests on path and
  // query.
  std::string text = "http://127.0.0.1" + lenient_target(target);
  auto url = boost::urls::parse_uri(text);
  if (!url) return NotCallback{};
  if (normalized_path(url->encoded_path()) != "/callback") return NotCallback{};

  auto pairs = parse_form(url->has_query() ? std::string_view(url->encoded_query()) : "");
  auto state = pairs.find("state");
  // The state is compared before anything else is taken from the query, so neither an error text
  // nor a code is used from a request with another state.
  if (state == pairs.end() || state->second != expected_state) {
    return CallbackFailure{std::string(kInvalidCallback)};
  }
  // An error wins over a code when both are present, and its description is preferred to the bare
  // error value.
  if (auto error = pairs.find("error"); error != pairs.end()) {
    auto description = pairs.find("error_description");
    return CallbackFailure{std::string(kLoginFailedPrefix) +
                           (description != pairs.end() ? description->second : error->second)};
  }
  if (auto code = pairs.find("code"); code != pairs.end()) return AuthorizationCode{code->second};
  return CallbackFailure{std::string(kInvalidCallback)};
}

std::string callback_response(std::string_view status, std::string_view page_text) {
  std::string page = page_html(page_text);
  std::string out = "HTTP/1.1 " + std::string(status) + "\r\n";
  out += "Content-Type: text/html; charset=utf-8\r\n";
  // size() counts bytes, as Content-Length requires, so umlauts in the page count as two each.
  out += "Content-Length: " + std::to_string(page.size()) + "\r\n";
  out += "Connection: close\r\n\r\n";
  out += page;
  return out;
}

asio::awaitable<std::expected<void, std::error_code>> send_callback_page(tcp::socket& connection,
                                                                         std::string_view status,
                                                                         std::string_view page_text) {
  // The answer has to stay in this frame until the write completes, because the buffer only points
  // to it.
  std::string answer = callback_response(status, page_text);
  auto [ec, n] =
      co_await asio::async_write(connection, asio::buffer(answer), asio::as_tuple(asio::use_awaitable));
  if (ec) co_return std::unexpected(std::error_code(ec));
  boost::system::error_code shut;
  connection.shutdown(tcp::socket::shutdown_send, shut);
  if (shut) co_return std::unexpected(std::error_code(shut));
  co_return std::expected<void, std::error_code>{};
}

asio::awaitable<std::expected<std::string, std::string>> await_login_callback(tcp::acceptor& listener,
                                                                              std::string expected_state,
                                                                              CallbackLimits limits) {
  auto executor = co_await asio::this_coro::executor;
  for (;;) {
    auto [accept_error, connection] = co_await listener.async_accept(asio::as_tuple(asio::use_awaitable));
    // A failed accept ends the whole login, whereas trouble with one connection only moves on to
    // the next.
    if (accept_error) {
      co_return std::unexpected(std::string(kLoginFailedPrefix) +
                                platform::os_error_text(std::error_code(accept_error)));
    }

    // Each connection gets its own time limit. Without it, a client that connects and sends
    // nothing would block the browser's redirect behind it.
    asio::steady_timer deadline(executor, limits.head_deadline);
    auto head = co_await (read_request_line(connection, limits.max_head_bytes) ||
                          deadline.async_wait(asio::use_awaitable));
    // Index 0 means that reading finished before the deadline, but it may still have given no
    // request line.
    if (head.index() != 0 || !std::get<0>(head)) {
      close_quietly(connection);
      continue;
    }

    CallbackOutcome outcome = parse_callback(request_target(*std::get<0>(head)), expected_state);
    // A request such as "/favicon.ico" ends up here and must not end the login.
    if (std::holds_alternative<NotCallback>(outcome)) {
      // The outcome stands whether or not the browser still reads the page.
      (void)co_await send_callback_page(connection, kStatusNotFound, kPageNotFound);
      close_quietly(connection);
      continue;
    }
    bool ok = std::holds_alternative<AuthorizationCode>(outcome);
    (void)co_await send_callback_page(connection, kStatusOk, ok ? kPageSuccess : kPageFailure);
    close_quietly(connection);
    boost::system::error_code ignored;
    // The outcome is settled, so no further connections are accepted.
    listener.close(ignored);
    if (ok) co_return std::get<AuthorizationCode>(std::move(outcome)).code;
    co_return std::unexpected(std::get<CallbackFailure>(std::move(outcome)).message);
  }
}

}  // namespace quorvel::account

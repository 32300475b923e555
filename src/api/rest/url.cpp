/*
 * Encodes the variable parts of a URL and joins them. QueryPairs stores raw keys and values and
 * encodes them only in encoded(), which compose_url calls last; a value encoded before add would
 * be encoded twice.
 */
#include "api/rest/url.hpp"

namespace quorvel::api::rest {

namespace {

bool stays(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
         c == '.' || c == '_';
}

// Takes an unsigned byte so that both half-byte indexes stay within 0 to 15. 0xC3 gives 12 and 3,
// thus "%C3"; a two-byte UTF-8 letter becomes two such groups.
void percent(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  out += '%';
  out += kHex[c >> 4];
  out += kHex[c & 0x0F];
}

}  // namespace

std::string url_encode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (stays(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      percent(out, c);
    }
  }
  return out;
}

std::string encode_path_segment(std::string_view text) {
  // url_encode leaves dots alone, so these two need their own branch: ".." becomes "%2E%2E".
  // Longer texts such as "..." are not dot segments and take the normal way.
  if (text == "." || text == "..") {
    std::string out;
    for (char ch : text) percent(out, static_cast<unsigned char>(ch));
    return out;
  }
  return url_encode(text);
}

std::string encode_path_segment(int64_t number) { return std::to_string(number); }

QueryPairs& QueryPairs::add(std::string_view key, std::string_view value) {
  pairs_.emplace_back(std::string(key), std::string(value));
  return *this;
}

QueryPairs& QueryPairs::add(std::string_view key, int64_t value) {
  // The view refers to a temporary string that lives until the call returns; the called overload
  // copies it into the pair.
  return add(key, std::string_view(std::to_string(value)));
}

// An absent value adds no pair, while a present but empty one adds "key=".
QueryPairs& QueryPairs::add(std::string_view key, const std::optional<std::string>& value) {
  if (value) add(key, std::string_view(*value));
  return *this;
}

QueryPairs& QueryPairs::add(std::string_view key, std::optional<std::string_view> value) {
  if (value) add(key, *value);
  return *this;
}

QueryPairs& QueryPairs::add(std::string_view key, std::optional<int32_t> value) {
  if (value) add(key, static_cast<int64_t>(*value));
  return *this;
}

QueryPairs& QueryPairs::add(std::string_view key, std::optional<int64_t> value) {
  if (value) add(key, *value);
  return *this;
}

std::string QueryPairs::encoded() const {
  std::string out;
  for (const auto& [key, value] : pairs_) {
    // Even an empty key and value leave "=" in the output, so this test is false only for the
    // first pair. ("q", "a b") and ("n", "5") give "q=a+b&n=5".
    if (!out.empty()) out += '&';
    out += url_encode(key);
    out += '=';
    out += url_encode(value);
  }
  return out;
}

void kind_query_pairs(QueryPairs& query, const std::vector<std::string>& kinds) {
  for (const auto& kind : kinds) query.add("kind", std::string_view(kind));
}

std::string compose_url(std::string_view base_path, std::string_view path, const QueryPairs& query) {
  // The parts are joined as they are: no slash is added or removed between them, and the path is
  // not encoded here.
  std::string url(base_path);
  url += path;
  if (!query.empty()) {
    url += '?';
    url += query.encoded();
  }
  return url;
}

}  // namespace quorvel::api::rest

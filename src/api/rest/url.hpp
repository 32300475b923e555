#pragma once
// URL pieces of a REST call: path segments and query pairs.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvel::api::rest {

// Form-URL encoding: letters, digits and "*-._" stay, a blank becomes "+", every other
// byte becomes "%XX" (upper-case hex).
std::string url_encode(std::string_view text);

// A text path parameter: url_encode, except that "." and ".." are fully percent-encoded so
// they cannot act as dot segments and change which resource is addressed.
std::string encode_path_segment(std::string_view text);
std::string encode_path_segment(int64_t number);

// Query pairs in the order they are appended.
class QueryPairs {
 public:
  QueryPairs& add(std::string_view key, std::string_view value);
  QueryPairs& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
  QueryPairs& add(std::string_view key, const std::string& value) {
    return add(key, std::string_view(value));
  }
  QueryPairs& add(std::string_view key, int64_t value);
  QueryPairs& add(std::string_view key, const std::optional<std::string>& value);
  QueryPairs& add(std::string_view key, std::optional<std::string_view> value);
  QueryPairs& add(std::string_view key, std::optional<int32_t> value);
  QueryPairs& add(std::string_view key, std::optional<int64_t> value);

  const std::vector<std::pair<std::string, std::string>>& pairs() const { return pairs_; }
  bool empty() const { return pairs_.empty(); }
  // "k=v&k2=v2", each part form-URL-encoded.
  std::string encoded() const;

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// One pair ("kind", text) per element, in order.
void kind_query_pairs(QueryPairs& query, const std::vector<std::string>& kinds);

// base_path + path, then "?" and the query when it has pairs.
std::string compose_url(std::string_view base_path, std::string_view path, const QueryPairs& query);

}  // namespace quorvel::api::rest

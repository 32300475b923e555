#pragma once
// Declarative record reading. A record is described once, as a table, and read by the same
// code in both of its JSON forms (an object of keys, or an array of the fields in order):
//
//   struct VoteResponse {
//     std::optional<int32_t> vote_count;
//     std::optional<bool> voted;
//   };
//   template <>
//   struct json::RecordTraits<VoteResponse> {
//     static constexpr std::string_view name = "VoteResponse";
//     static constexpr auto fields = std::tuple{
//         json::field("voteCount", &VoteResponse::vote_count),
//         json::field("voted", &VoteResponse::voted),
//     };
//   };
//   auto vote = json::read_record<VoteResponse>(body);  // std::expected<VoteResponse, ReadError>
//
// A field's JSON kind follows from its member type: std::string, bool, int32_t, int64_t,
// DateTime, std::filesystem::path ("path string"), an enum with EnumTraits, a record with
// RecordTraits, std::vector of any of these (a list; null refused), std::optional<T> (null
// or a missing key give no value), Nullable<T> (absent, null and value kept apart; may also
// be missing at the end of the array form) and Box<T> (a nested record in its own
// allocation, empty when absent or null).
#include <cstdint>
#include <cstring>
#include <expected>
#include <filesystem>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "api/json/box.hpp"
#include "api/json/date_time.hpp"
#include "api/json/nullable.hpp"
#include "api/json/read_error.hpp"
#include "api/json/reader.hpp"

namespace quorvel::api::json {

// Specialise per record: `static constexpr std::string_view name` (as failure texts name the
// record, "struct {name}") and `static constexpr auto fields`, a std::tuple of `field(...)`
// in declaration order (the order of the array form).
template <class R>
struct RecordTraits;

// Specialise per enum: `static constexpr std::array<std::string_view, N> names`, the wire
// names in declaration order; the enum's values must be 0..N-1 in that order.
template <class E>
struct EnumTraits;

template <class R>
concept Record = requires {
  RecordTraits<R>::name;
  RecordTraits<R>::fields;
};

template <class E>
concept WireEnum = std::is_enum_v<E> && requires { EnumTraits<E>::names; };

// What a missing key means for a field. Optional: no value (the REST records). Required:
// "missing field `key`". Defaulted: the member keeps its default, and in the array form the
// field may also be missing at the end.
enum class Presence : uint8_t { Optional, Required, Defaulted };

template <class T>
inline constexpr bool is_nullable_v = false;
template <class T>
inline constexpr bool is_nullable_v<Nullable<T>> = true;

template <class T>
inline constexpr bool is_optional_like_v = is_nullable_v<T>;
template <class T>
inline constexpr bool is_optional_like_v<std::optional<T>> = true;
template <class T>
inline constexpr bool is_optional_like_v<Box<T>> = true;

template <class R, class M>
struct Field {
  using record_type = R;
  using member_type = M;
  std::string_view key;
  M R::*member;
  Presence presence;
};

// A field keyed `key`: optional when its member type can hold no value, else required.
template <class R, class M>
constexpr Field<R, M> field(std::string_view key, M R::*member) {
  return {key, member, is_optional_like_v<M> ? Presence::Optional : Presence::Required};
}

// A field whose missing key (or missing trailing array element) leaves its default value.
template <class R, class M>
constexpr Field<R, M> field_or_default(std::string_view key, M R::*member) {
  return {key, member, Presence::Defaulted};
}

// The value reader of each member type: `static bool read(Reader&, T&)`, called with the
// reader at the value (whitespace may stand before it).
template <class T>
struct ValueReader;

// The enum's value for a wire name (exact bytes), if it is one.
template <WireEnum E>
std::optional<E> match_enum_name(std::string_view name) {
  const auto& names = EnumTraits<E>::names;
  for (size_t i = 0; i < std::size(names); ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

template <WireEnum E>
constexpr std::string_view enum_wire_name(E value) {
  return EnumTraits<E>::names[static_cast<size_t>(value)];
}

namespace detail {
std::string unknown_variant_text(std::string_view name, std::span<const std::string_view> names);
}  // namespace detail

// "unknown variant `{name}`, expected ..." listing the enum's wire names in order.
template <WireEnum E>
std::string unknown_variant_text(std::string_view name) {
  return detail::unknown_variant_text(name, EnumTraits<E>::names);
}

namespace detail {

std::string duplicate_field_text(std::string_view key);
std::string missing_field_text(std::string_view key);
std::string invalid_length_text(size_t index, std::string_view record, size_t count);

template <class R>
inline constexpr size_t field_count_v =
    std::tuple_size_v<std::remove_cvref_t<decltype(RecordTraits<R>::fields)>>;

template <class R, size_t I>
constexpr const auto& field_at() {
  return std::get<I>(RecordTraits<R>::fields);
}

template <class R, size_t I>
using member_t = typename std::remove_cvref_t<decltype(field_at<R, I>())>::member_type;

inline bool key_equals(std::string_view key, std::string_view name) {
  return key.size() == name.size() && std::memcmp(key.data(), name.data(), key.size()) == 0;
}

// Reads the value of known field I (its key just read); false on failure.
template <class R, size_t I>
bool read_keyed(Reader& r, R& out, uint64_t& seen) {
  constexpr const auto& f = field_at<R, I>();
  constexpr uint64_t bit = uint64_t{1} << I;
  // A repeated key fails before its ":" is read, whatever the first value was.
  if (seen & bit) return r.fail_in_object(duplicate_field_text(f.key));
  seen |= bit;
  return r.parse_colon() && ValueReader<member_t<R, I>>::read(r, out.*(f.member));
}

// 0: the key names no field; 1: its field was read; 2: failure.
template <class R, size_t... I>
int read_field_by_key(Reader& r, R& out, std::string_view key, uint64_t& seen, std::index_sequence<I...>) {
  int result = 0;
  (void)((key_equals(key, field_at<R, I>().key) ? (result = read_keyed<R, I>(r, out, seen) ? 1 : 2, true)
                                                : false) ||
         ...);
  return result;
}

template <class R, size_t... I>
bool check_required(Reader& r, uint64_t seen, std::index_sequence<I...>) {
  // In declaration order, so the first missing key is the one named.
  return ((field_at<R, I>().presence != Presence::Required || (seen & (uint64_t{1} << I)) ||
           r.fail_in_object(missing_field_text(field_at<R, I>().key))) &&
          ...);
}

template <class R>
bool read_object(Reader& r, R& out) {
  constexpr size_t n = field_count_v<R>;
  static_assert(n <= 64, "a record has at most 64 fields");
  if (!r.enter()) return false;
  r.advance();
  uint64_t seen = 0;
  bool first = true;
  for (;;) {
    int c = r.peek_after_whitespace();
    if (c == '}') break;
    if (c == ',' && !first) {
      r.advance();
      c = r.peek_after_whitespace();
      if (c != '"') {
        return r.fail_peek(c == '}' ? kTrailingComma : c < 0 ? kEofWhileParsingValue : kKeyMustBeAString);
      }
    } else if (c < 0) {
      return r.fail_peek(kEofWhileParsingObject);
    } else if (!first) {
      return r.fail_peek(kExpectedObjectCommaOrEnd);
    } else if (c != '"') {
      return r.fail_peek(kKeyMustBeAString);
    }
    first = false;
    r.advance();
    std::string_view key;
    if (!r.parse_string(key)) return false;
    const int found = read_field_by_key(r, out, key, seen, std::make_index_sequence<n>{});
    if (found == 2) return false;
    if (found == 0 && !(r.parse_colon() && r.skip_value())) return false;
  }
  if (!check_required<R>(r, seen, std::make_index_sequence<n>{})) return false;
  r.advance();
  r.leave();
  return true;
}

template <class R, size_t I>
bool read_positional(Reader& r, R& out, bool& first) {
  constexpr const auto& f = field_at<R, I>();
  using M = member_t<R, I>;
  bool has = false;
  if (!r.next_element(first, has)) return false;
  if (!has) {
    // The array ended early: only a nullable or defaulted field may be left out.
    if (is_nullable_v<M> || f.presence == Presence::Defaulted) return true;
    return r.fail_in_array(invalid_length_text(I, RecordTraits<R>::name, field_count_v<R>));
  }
  return ValueReader<M>::read(r, out.*(f.member));
}

template <class R, size_t... I>
bool read_positionals(Reader& r, R& out, std::index_sequence<I...>) {
  bool first = true;
  return (read_positional<R, I>(r, out, first) && ...);
}

template <class R>
bool read_array(Reader& r, R& out) {
  if (!r.enter()) return false;
  r.advance();
  if (!read_positionals(r, out, std::make_index_sequence<field_count_v<R>>{})) return false;
  r.leave();
  return r.end_array();
}

// A string token where a value of a string-based kind must stand.
inline bool read_string_token(Reader& r, std::string_view& out, Expecting expecting) {
  const int c = r.peek_after_whitespace();
  if (c == '"') {
    r.advance();
    return r.parse_string(out);
  }
  return c < 0 ? r.fail_peek(kEofWhileParsingValue) : r.fail_invalid_type(expecting);
}

template <class I>
bool read_integer(Reader& r, I& out, std::string_view description) {
  const int c = r.peek_after_whitespace();
  Number n;
  if (c == '-') {
    r.advance();
    if (!r.parse_number(true, n)) return false;
  } else if (c >= '0' && c <= '9') {
    if (!r.parse_number(false, n)) return false;
  } else {
    return c < 0 ? r.fail_peek(kEofWhileParsingValue) : r.fail_invalid_type({description});
  }
  switch (n.kind) {
    case Number::Kind::Unsigned:
      if (n.u > static_cast<uint64_t>(std::numeric_limits<I>::max())) break;
      out = static_cast<I>(n.u);
      return true;
    case Number::Kind::Negative:
      if (n.i < std::numeric_limits<I>::min()) break;
      out = static_cast<I>(n.i);
      return true;
    case Number::Kind::Float:
      break;
  }
  return r.fail_number(n, {description});
}

}  // namespace detail

template <Record R>
struct ValueReader<R> {
  static bool read(Reader& r, R& out) {
    const int c = r.peek_after_whitespace();
    if (c == '{') return detail::read_object(r, out);
    if (c == '[') return detail::read_array(r, out);
    return c < 0 ? r.fail_peek(kEofWhileParsingValue)
                 : r.fail_invalid_type({"struct ", RecordTraits<R>::name});
  }
};

template <class T>
struct ValueReader<std::vector<T>> {
  static bool read(Reader& r, std::vector<T>& out) {
    const int c = r.peek_after_whitespace();
    if (c != '[') return c < 0 ? r.fail_peek(kEofWhileParsingValue) : r.fail_invalid_type({"a sequence"});
    if (!r.enter()) return false;
    r.advance();
    bool first = true;
    for (;;) {
      bool has = false;
      if (!r.next_element(first, has)) return false;
      if (!has) break;
      if (!ValueReader<T>::read(r, out.emplace_back())) return false;
    }
    r.leave();
    return r.end_array();
  }
};

namespace detail {

// The holders of a value that may be missing: `null` empties them, anything else is read as
// their value.
template <class Holder, class SetNull>
bool read_or_null(Reader& r, Holder& out, SetNull set_null) {
  if (r.peek_after_whitespace() == 'n') {
    r.advance();
    set_null(out);
    return r.parse_ident("ull");
  }
  return ValueReader<typename Holder::value_type>::read(r, out.emplace());
}

}  // namespace detail

template <class T>
struct ValueReader<std::optional<T>> {
  static bool read(Reader& r, std::optional<T>& out) {
    return detail::read_or_null(r, out, [](auto& o) { o.reset(); });
  }
};

template <class T>
struct ValueReader<Nullable<T>> {
  static bool read(Reader& r, Nullable<T>& out) {
    return detail::read_or_null(r, out, [](auto& o) { o.set_null(); });
  }
};

template <class T>
struct ValueReader<Box<T>> {
  static bool read(Reader& r, Box<T>& out) {
    return detail::read_or_null(r, out, [](auto& o) { o.reset(); });
  }
};

template <>
struct ValueReader<std::string> {
  static bool read(Reader& r, std::string& out) {
    std::string_view text;
    if (!detail::read_string_token(r, text, {"a string"})) return false;
    out.assign(text.data(), text.size());
    return true;
  }
};

template <>
struct ValueReader<std::filesystem::path> {
  static bool read(Reader& r, std::filesystem::path& out) {
    std::string_view text;
    if (!detail::read_string_token(r, text, {"path string"})) return false;
    out = std::filesystem::path(text);
    return true;
  }
};

template <>
struct ValueReader<bool> {
  static bool read(Reader& r, bool& out) {
    const int c = r.peek_after_whitespace();
    if (c == 't' || c == 'f') {
      r.advance();
      out = c == 't';
      return r.parse_ident(out ? "rue" : "alse");
    }
    return c < 0 ? r.fail_peek(kEofWhileParsingValue) : r.fail_invalid_type({"a boolean"});
  }
};

template <>
struct ValueReader<int32_t> {
  static bool read(Reader& r, int32_t& out) { return detail::read_integer(r, out, "i32"); }
};

template <>
struct ValueReader<int64_t> {
  static bool read(Reader& r, int64_t& out) { return detail::read_integer(r, out, "i64"); }
};

template <>
struct ValueReader<DateTime> {
  static bool read(Reader& r, DateTime& out) {
    std::string_view text;
    if (!detail::read_string_token(r, text, {"an RFC 3339 formatted date and time string"})) {
      return false;
    }
    auto parsed = parse_rfc3339(text);
    if (!parsed) return r.fail_here(parsed.error());
    out = *parsed;
    return true;
  }
};

// An enum: its wire name as a string, or an object with that name as its one key and null
// as its value.
template <WireEnum E>
struct ValueReader<E> {
  static bool read(Reader& r, E& out) {
    int c = r.peek_after_whitespace();
    std::string_view name;
    if (c == '"') {
      r.advance();
      return r.parse_string(name) && match(r, name, out);
    }
    if (c != '{') return r.fail_peek(c < 0 ? kEofWhileParsingValue : kExpectedValue);
    if (!r.enter()) return false;
    r.advance();
    c = r.peek_after_whitespace();
    if (c != '"') {
      return r.fail_peek(c == '}' ? kExpectedValue : c < 0 ? kEofWhileParsingObject : kKeyMustBeAString);
    }
    r.advance();
    if (!r.parse_string(name) || !match(r, name, out) || !r.parse_colon()) return false;
    c = r.peek_after_whitespace();
    if (c != 'n') return c < 0 ? r.fail_peek(kEofWhileParsingValue) : r.fail_invalid_type({"unit"});
    r.advance();
    if (!r.parse_ident("ull")) return false;
    r.leave();
    c = r.peek_after_whitespace();
    if (c != '}') return r.fail_here(c < 0 ? kEofWhileParsingObject : kExpectedValue);
    r.advance();
    return true;
  }

 private:
  static bool match(Reader& r, std::string_view name, E& out) {
    if (auto value = match_enum_name<E>(name)) {
      out = *value;
      return true;
    }
    return r.fail_here(unknown_variant_text<E>(name));
  }
};

// Reads one whole text as a T: only whitespace may stand before and after it. On failure
// nothing of the value is kept.
template <class T>
std::expected<T, ReadError> read_json(std::string_view text) {
  Reader r(text);
  T value{};
  if (ValueReader<T>::read(r, value) && r.finish()) return value;
  return std::unexpected(r.take_error());
}

// An answer that is one record.
template <Record R>
std::expected<R, ReadError> read_record(std::string_view text) {
  return read_json<R>(text);
}

// An answer that is a list of records (or texts).
template <class T>
std::expected<std::vector<T>, ReadError> read_list(std::string_view text) {
  return read_json<std::vector<T>>(text);
}

}  // namespace quorvel::api::json

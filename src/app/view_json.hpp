#pragma once
// Compact JSON of the records the page receives, for every subsystem. Each record lists its
// keys with the members they come from (`json_fields`), in the order the web UI receives
// them; the writer walks that table, so a record's key order is stated once.
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "api/records/enums.hpp"
#include "api/json/json_text.hpp"

namespace quorvel::app {

// A command's answer: the JSON text of its result, or the one text the web UI shows.
using CommandResult = std::expected<std::string, std::string>;

template <class Record, class Member>
struct JsonField {
  std::string_view key;
  Member Record::*member;
  // Set only for optional members whose key the page expects to be missing, not null.
  bool omit_absent = false;
};

template <class Record, class Member>
constexpr JsonField<Record, Member> json_field(std::string_view key, Member Record::*member) {
  return {key, member};
}

template <class Record, class T>
constexpr JsonField<Record, std::optional<T>> json_field_if_present(std::string_view key,
                                                                    std::optional<T> Record::*member) {
  return {key, member, true};
}

template <class T>
concept JsonRecord = requires { T::json_fields(); };

template <class E>
concept WireEnum = std::is_enum_v<E> && requires { api::records::EnumNames<E>::names; };

// An absent optional value is written as null unless its field says to leave the key out.
inline void write_json(std::string& out, const std::string& text) {
  api::json::append_json_string(out, text);
}
inline void write_json(std::string& out, bool value) { out += value ? "true" : "false"; }
inline void write_json(std::string& out, int32_t value) { api::json::append_json_integer(out, value); }
inline void write_json(std::string& out, int64_t value) { api::json::append_json_integer(out, value); }

template <WireEnum E>
void write_json(std::string& out, E value) {
  api::json::append_json_string(out, api::records::wire_name(value));
}

template <JsonRecord R>
void write_json(std::string& out, const R& record);

template <class T>
void write_json(std::string& out, const std::optional<T>& value) {
  if (value) {
    write_json(out, *value);
  } else {
    out += "null";
  }
}

template <class T>
void write_json(std::string& out, const std::vector<T>& values) {
  out += '[';
  bool first = true;
  for (const T& value : values) {
    if (!first) out += ',';
    first = false;
    write_json(out, value);
  }
  out += ']';
}

template <JsonRecord R>
void write_json(std::string& out, const R& record) {
  out += '{';
  bool first = true;
  std::apply(
      [&](const auto&... field) {
        (([&] {
           if constexpr (requires { (record.*(field.member)).has_value(); }) {
             if (field.omit_absent && !(record.*(field.member)).has_value()) return;
           }
           if (!first) out += ',';
           first = false;
           out += '"';
           out += field.key;  // keys are fixed ASCII names: nothing to escape
           out += "\":";
           write_json(out, record.*(field.member));
         }()),
         ...);
      },
      R::json_fields());
  out += '}';
}

// A whole command result: the value written into a fresh buffer with room for 128 bytes,
// then released. Appending to a string cannot fail short of memory, so there is no error.
template <class T>
std::string encode_json(T value) {
  std::string out;
  out.reserve(128);
  write_json(out, value);
  return out;
}

}  // namespace quorvel::app

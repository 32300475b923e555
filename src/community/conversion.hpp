#pragma once
// What every record conversion shares: its error, the all-or-nothing list rule and the
// table of required fields.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace quorvel::community {

// A server record lacked a field the UI cannot do without. One English message, no cause.
struct ConversionError {
  std::string message;
};

template <class T>
using Converted = std::expected<T, ConversionError>;

// Elements in list order; the first failure ends the conversion and nothing partial is kept.
template <class In, class Convert>
auto collect_converted(std::vector<In> items, Convert convert)
    -> Converted<std::vector<typename std::invoke_result_t<Convert, In&&>::value_type>> {
  using Out = typename std::invoke_result_t<Convert, In&&>::value_type;
  std::vector<Out> out;
  out.reserve(items.size());
  for (In& item : items) {
    auto converted = convert(std::move(item));
    if (!converted) return std::unexpected(std::move(converted.error()));
    out.push_back(std::move(*converted));
  }
  return out;
}

// An absent list counts as the empty list.
template <class In, class Convert>
auto collect_converted(std::optional<std::vector<In>> items, Convert convert) {
  return collect_converted(std::move(items).value_or(std::vector<In>{}), std::move(convert));
}

// One required field of a record: how to tell it is there, and the words naming it.
// A conversion's table lists them in check order; nested parts (a thread's category slug)
// stand in the table after the part that holds them.
template <class Record>
struct RequiredField {
  bool (*present)(const Record&);
  std::string_view phrase;
};

namespace detail {
template <class C, class M>
C member_class(M C::*);
}

// A field read as std::optional, Nullable or Box: present when it holds a value.
template <auto Member>
constexpr auto required(std::string_view phrase) {
  using Record = decltype(detail::member_class(Member));
  return RequiredField<Record>{[](const Record& r) { return (r.*Member).has_value(); }, phrase};
}

// The first field of the table that is missing, as prefix + phrase; only one is reported.
template <class Record, std::size_t N>
std::optional<ConversionError> first_missing(const Record& record, std::string_view prefix,
                                             const RequiredField<Record> (&table)[N]) {
  for (const RequiredField<Record>& field : table) {
    if (!field.present(record)) return ConversionError{std::string(prefix) + std::string(field.phrase)};
  }
  return std::nullopt;
}

// The value of an optional, Nullable or Box field, or none (absent and null alike).
template <class Field>
auto taken(Field& field) -> std::optional<std::remove_cvref_t<decltype(*field)>> {
  if (!field.has_value()) return std::nullopt;
  return std::move(*field);
}

template <class Field, class T>
T taken_or(Field& field, T fallback) {
  if (!field.has_value()) return fallback;
  return std::move(*field);
}

// A list field's elements; an absent list is the empty list.
template <class Field>
auto taken_list(Field& field) -> std::remove_cvref_t<decltype(*field)> {
  if (!field.has_value()) return {};
  return std::move(*field);
}

}  // namespace quorvel::community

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

}  // namespace quorvel::community

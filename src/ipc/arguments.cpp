/*
 * Turns values from the page's JSON arguments into typed ArgValue alternatives, or into the error
 * text the page receives. decode_argument looks up one key, picks a reader by the spec's kind and
 * puts the invalid_args frame around any failure that reader returns. The readers check the JSON
 * type before taking a value and word their unframed failures with describe_found, invalid_type
 * and invalid_value. Failures travel as std::unexpected strings, and nothing is remembered between
 * calls.
 */
#include "ipc/arguments.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "api/json/debug_text.hpp"

namespace quorvel::ipc {

namespace {

using nlohmann::json;
namespace records = api::records;

constexpr std::string_view kChannelPrefix = "__CHANNEL__:";

// For a value of the wrong JSON type: 7.5 where text is wanted gives "invalid type: floating point
// `7.5`, expected a string".
std::string invalid_type(const json& value, std::string_view expected) {
  return "invalid type: " + describe_found(value) + ", expected " + std::string(expected);
}

// For a value of an acceptable type whose content is refused; the caller words `found` itself.
std::string invalid_value(std::string_view found, std::string_view expected) {
  return "invalid value: " + std::string(found) + ", expected " + std::string(expected);
}

// The bridge's stand-in for a page's text that is not valid Unicode.
bool is_invalid_text(const json& value) {
  // Exactly one key is required, so an object that holds the marker among other keys still counts
  // as an ordinary map.
  return value.is_object() && value.size() == 1 && value.contains(kInvalidTextKey);
}

std::string not_text() { return invalid_value("not valid text (a lone UTF-16 surrogate)", "a string"); }

// The shortest text that reads back as the same double, written as the JSON reader's
// failure texts write floats ("7.0", "1e16", "-1.5e-7").
std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  // Without a format argument, to_chars picks the shorter of fixed and scientific notation, so
  // both forms are handled below.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  std::string text(buf, end);
  auto e = text.find('e');
  if (e == std::string::npos) {
    // 7.0 comes out as "7"; the added ".0" keeps it from looking like an integer in the message.
    if (text.find('.') == std::string::npos) text += ".0";
    return text;
  }
  std::string mantissa = text.substr(0, e);
  std::string exponent = text.substr(e + 1);
  bool negative = !exponent.empty() && exponent[0] == '-';
  if (!exponent.empty() && (exponent[0] == '-' || exponent[0] == '+')) exponent.erase(0, 1);
  // to_chars writes at least two exponent digits: "-1.5e-07" has its sign set aside, "07" cut to
  // "7", and is rejoined as "-1.5e-7". The size() - 1 bound keeps one digit if all are zeros.
  exponent.erase(0, std::min(exponent.find_first_not_of('0'), exponent.size() - 1));
  return mantissa + "e" + (negative ? "-" : "") + exponent;
}

// A text as failure texts quote it: the one debug form the record reader uses too.
std::string debug_string(std::string_view text) {
  std::string out;
  api::json::append_debug_quoted(out, text);
  return out;
}

template <class E>
std::string expected_names() {
  const auto& names = records::EnumNames<E>::names;
  std::string out;
  // Two names read "`a` or `b`"; other counts take the "one of `a`, `b`, `c`" form.
  if (names.size() == 2) return "`" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
  out = "one of ";
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += ", ";
    out += "`" + std::string(names[i]) + "`";
  }
  return out;
}

template <class E>
std::expected<E, std::string> match_name(std::string_view name) {
  const auto& names = records::EnumNames<E>::names;
  for (size_t i = 0; i < names.size(); ++i) {
    // The position in the name list becomes the enum value, so E's enumerators must run from 0 in
    // the same order as its names. The match is exact, case included.
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::unexpected("unknown variant `" + std::string(name) + "`, expected " + expected_names<E>());
}

// A unit enum from a parsed value: the name as a string, or a map with the name as its one
// key and null as its value.
template <class E>
std::expected<E, std::string> read_enum(const json& value) {
  // Tested before the map branch, because the marker is itself a single-key object and would
  // otherwise be reported as an unknown variant named after its key.
  if (is_invalid_text(value)) return std::unexpected(not_text());
  if (value.is_string()) return match_name<E>(value.get_ref<const std::string&>());
  if (value.is_object()) {
    if (value.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
    auto entry = value.begin();
    auto matched = match_name<E>(entry.key());
    // The name is judged before its payload, so an unknown name with a non-null value reports the
    // unknown variant.
    if (!matched) return matched;
    if (!entry.value().is_null()) return std::unexpected(invalid_type(entry.value(), "unit"));
    return matched;
  }
  return std::unexpected(invalid_type(value, "string or map"));
}

template <class T>
std::expected<T, std::string> read_integer(const json& value, std::string_view name) {
  // Unsigned has to be tested first: is_number_integer is also true for unsigned values, and one
  // above the int64_t maximum would wrap in the signed read. For int32_t, 2147483648 is refused
  // here.
  if (value.is_number_unsigned()) {
    auto u = value.get<uint64_t>();
    if (u > static_cast<uint64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value("integer `" + std::to_string(u) + "`", name));
    }
    return static_cast<T>(u);
  }
  if (value.is_number_integer()) {
    auto i = value.get<int64_t>();
    // Negative numbers from the parser arrive here. An int64_t target can't fail these bounds; an
    // int32_t target refuses -2147483649.
    if (i < static_cast<int64_t>(std::numeric_limits<T>::min()) ||
        i > static_cast<int64_t>(std::numeric_limits<T>::max())) {
      return std::unexpected(invalid_value("integer `" + std::to_string(i) + "`", name));
    }
    return static_cast<T>(i);
  }
  // Floats end here even when whole, so 7.0 is refused as a wrong type rather than converted.
  return std::unexpected(invalid_type(value, name));
}

template <class T, class Read>
std::expected<std::vector<T>, std::string> read_list(const json& value, Read read) {
  if (!value.is_array()) return std::unexpected(invalid_type(value, "a sequence"));
  std::vector<T> out;
  out.reserve(value.size());
  for (const json& element : value) {
    auto item = read(element);
    // The first bad element fails the whole list, and its text doesn't say which position it had.
    // An empty array gives an empty vector.
    if (!item) return std::unexpected(item.error());
    out.push_back(std::move(*item));
  }
  return out;
}

// A channel to nowhere, for a call that came without a way back (none of the shell's).
class DroppedChannel final : public Channel {
 public:
  // Discards the message, so a command can report progress without testing whether anyone listens.
  void send(std::string) override {}
};

}  // namespace

std::string describe_found(const json& value) {
  switch (value.type()) {
    case json::value_t::null:
      return "null";
    case json::value_t::boolean:
      return std::string("boolean `") + (value.get<bool>() ? "true" : "false") + "`";
    case json::value_t::number_unsigned:
      // Kept apart from the signed case so that numbers above the int64_t maximum print unchanged.
      return "integer `" + std::to_string(value.get<uint64_t>()) + "`";
    case json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<int64_t>()) + "`";
    case json::value_t::number_float:
      return "floating point `" + float_text(value.get<double>()) + "`";
    case json::value_t::string:
      return "string " + debug_string(value.get_ref<const std::string&>());
    case json::value_t::array:
      return "sequence";
    case json::value_t::object:
      return "map";
    case json::value_t::binary:
      return "byte array";
    case json::value_t::discarded:
      // Leaves the switch for the "unit" fallback below.
      break;
  }
  return "unit";
}

std::string invalid_args(std::string_view key, std::string_view command, std::string_view failure) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(failure);
}

std::expected<std::string, std::string> read_text(const json& value) {
  if (is_invalid_text(value)) return std::unexpected(not_text());
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  return value.get<std::string>();
}

std::expected<std::string, std::string> read_path(const json& value) {
  auto text = read_text(value);
  // A failure from read_text passes through unchanged; only text that was read successfully is
  // searched for NUL.
  if (text && text->find('\0') != std::string::npos) {
    return std::unexpected(invalid_value(describe_found(value), "a path without NUL characters"));
  }
  return text;
}

std::expected<int64_t, std::string> read_int64(const json& value) {
  return read_integer<int64_t>(value, "i64");
}

std::expected<int32_t, std::string> read_int32(const json& value) {
  return read_integer<int32_t>(value, "i32");
}

std::expected<bool, std::string> read_bool(const json& value) {
  // Nothing is coerced: 0, 1 and "true" are all refused.
  if (!value.is_boolean()) return std::unexpected(invalid_type(value, "a boolean"));
  return value.get<bool>();
}

std::expected<records::NotificationKind, std::string> read_notification_kind(const json& value) {
  return read_enum<records::NotificationKind>(value);
}

std::expected<records::Reason, std::string> read_reason(const json& value) {
  return read_enum<records::Reason>(value);
}

std::expected<uint32_t, std::string> read_channel_id(const json& value) {
  if (is_invalid_text(value)) return std::unexpected(not_text());
  if (!value.is_string()) return std::unexpected(invalid_type(value, "a string"));
  const auto& text = value.get_ref<const std::string&>();
  auto refuse = [&] {
    return std::unexpected("invalid channel value `" + text + "`, expected a string in the `" +
                           std::string(kChannelPrefix) + "ID` format");
  };
  if (!std::string_view(text).starts_with(kChannelPrefix)) return refuse();
  std::string_view digits = std::string_view(text).substr(kChannelPrefix.size());
  // from_chars takes no plus sign, so one is removed by hand: "__CHANNEL__:+42" leaves "42" and
  // yields 42. A second plus is left in place and fails the parse.
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty()) return refuse();
  uint32_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Both tests are needed: ec catches a missing number, a minus sign and overflow such as
  // 4294967296, while the end pointer catches trailing characters, as in "12x".
  if (ec != std::errc() || end != digits.data() + digits.size()) return refuse();
  return id;
}

std::expected<ArgValue, std::string> decode_argument(const ArgSpec& spec, std::string_view command,
                                                     const json& args, const ChannelFactory& channels) {
  // Stays null when the key is absent or args is not an object. A key present with JSON null gives
  // a non-null pointer, so required kinds leave that null to their reader, which refuses it.
  const json* value = nullptr;
  if (args.is_object()) {
    if (auto it = args.find(spec.key); it != args.end()) value = &*it;
  }
  const bool optional = spec.kind == ArgKind::OptionalText || spec.kind == ArgKind::OptionalInt64;
  if (value == nullptr && !optional) {
    return std::unexpected(
        invalid_args(spec.key, command,
                     "command " + std::string(command) + " missing required key " + std::string(spec.key)));
  }
  // Runs a reader and frames its failure with the key and command. It dereferences value, so the
  // optional kinds must deal with a missing key before calling it.
  auto wrap = [&](auto read) -> std::expected<ArgValue, std::string> {
    auto decoded = read(*value);
    if (!decoded) return std::unexpected(invalid_args(spec.key, command, decoded.error()));
    return ArgValue(std::move(*decoded));
  };
  switch (spec.kind) {
    case ArgKind::Text:
      return wrap(read_text);
    case ArgKind::Path:
      return wrap(read_path);
    case ArgKind::OptionalText:
      if (value == nullptr || value->is_null()) return ArgValue(std::optional<std::string>());
      // The text is rewrapped as an optional so the variant holds that alternative; as a plain
      // string it would make the std::get in take_value throw for an optional member.
      return wrap([](const json& v) -> std::expected<std::optional<std::string>, std::string> {
        auto text = read_text(v);
        if (!text) return std::unexpected(std::move(text.error()));
        return std::optional(std::move(*text));
      });
    case ArgKind::Int64:
      return wrap(read_int64);
    case ArgKind::OptionalInt64:
      if (value == nullptr || value->is_null()) return ArgValue(std::optional<int64_t>());
      return wrap([](const json& v) -> std::expected<std::optional<int64_t>, std::string> {
        auto number = read_int64(v);
        if (!number) return std::unexpected(std::move(number.error()));
        return std::optional(*number);
      });
    case ArgKind::Int32:
      return wrap(read_int32);
    case ArgKind::Bool:
      return wrap(read_bool);
    case ArgKind::TextList:
      return wrap([](const json& v) { return read_list<std::string>(v, read_text); });
    case ArgKind::NotificationKinds:
      return wrap(
          [](const json& v) { return read_list<records::NotificationKind>(v, read_notification_kind); });
    case ArgKind::Reason:
      return wrap(read_reason);
    case ArgKind::Channel:
      return wrap([&](const json& v) -> std::expected<std::shared_ptr<Channel>, std::string> {
        auto id = read_channel_id(v);
        if (!id) return std::unexpected(id.error());
        // The factory runs only for a well-formed number. If there is no factory, or it returns
        // null, a DroppedChannel takes its place, so a decoded channel is never null.
        std::shared_ptr<Channel> channel = channels ? channels(*id) : nullptr;
        if (!channel) channel = std::make_shared<DroppedChannel>();
        return channel;
      });
  }
  // Each enumerator returns from its case above, so only a kind value outside the enumeration gets
  // here.
  return std::unexpected(invalid_args(spec.key, command, "unknown argument kind"));
}

}  // namespace quorvel::ipc

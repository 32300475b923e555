#pragma once
// Decoding a command's arguments from the page's JSON object, kind by kind, with the
// failure texts the page receives.
#include <cstdint>
#include <expected>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/enums.hpp"
#include "ipc/invocation.hpp"

namespace quorvel::ipc {

enum class ArgKind {
  Text,
  Path,  // a text that names a file or folder: no NUL, which would cut the name short
  OptionalText,
  Int64,
  OptionalInt64,
  Int32,
  Bool,
  TextList,
  NotificationKinds,
  Reason,
  Channel,
};

struct ArgSpec {
  std::string_view key;
  ArgKind kind;
};

using ArgValue =
    std::variant<std::string, std::optional<std::string>, int64_t, std::optional<int64_t>, int32_t, bool,
                 std::vector<std::string>, std::vector<api::records::NotificationKind>, api::records::Reason,
                 std::shared_ptr<Channel>>;

// "invalid args `{key}` for command `{command}`: {failure}"
std::string invalid_args(std::string_view key, std::string_view command, std::string_view failure);

// Reads `spec.key` of `args` (an object; anything else has no keys). A channel is made with
// `channels` from its number. Fails with the whole argument-error text.
std::expected<ArgValue, std::string> decode_argument(const ArgSpec& spec, std::string_view command,
                                                     const nlohmann::json& args,
                                                     const ChannelFactory& channels);

// The inner failure texts, each without the "invalid args" frame.
// A JSON string that is valid text (see kInvalidTextKey).
std::expected<std::string, std::string> read_text(const nlohmann::json& value);
std::expected<std::string, std::string> read_path(const nlohmann::json& value);
std::expected<int64_t, std::string> read_int64(const nlohmann::json& value);
std::expected<int32_t, std::string> read_int32(const nlohmann::json& value);
std::expected<bool, std::string> read_bool(const nlohmann::json& value);
std::expected<api::records::NotificationKind, std::string> read_notification_kind(
    const nlohmann::json& value);
std::expected<api::records::Reason, std::string> read_reason(const nlohmann::json& value);
// "__CHANNEL__:" and an unsigned 32-bit decimal number, a leading "+" allowed.
std::expected<uint32_t, std::string> read_channel_id(const nlohmann::json& value);

// How a failure text names a value: "null", "boolean `true`", "integer `5`",
// "floating point `7.0`", "string \"7\"", "sequence", "map".
std::string describe_found(const nlohmann::json& value);

}  // namespace quorvel::ipc

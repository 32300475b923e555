// A page's call: "<command>\n<arguments as JSON text>", the arguments taken as the router
// takes them and decoded in the command's order. Holds: every argument decodes to the type of
// its kind, or the call fails with the frame text naming one of the command's keys; the
// texts are UTF-8.
#include <cstdint>

#include "fuzz_check.hpp"
#include "ipc/commands.hpp"
#include "platform/env.hpp"

namespace {

using namespace quorvel;
using ipc::ArgKind;

// The alternative of ArgValue each kind decodes to.
size_t value_index(ArgKind kind) {
  switch (kind) {
    case ArgKind::Text:
    case ArgKind::Path:  // a text, checked for NUL
      return 0;
    case ArgKind::OptionalText:
      return 1;
    case ArgKind::Int64:
      return 2;
    case ArgKind::OptionalInt64:
      return 3;
    case ArgKind::Int32:
      return 4;
    case ArgKind::Bool:
      return 5;
    case ArgKind::TextList:
      return 6;
    case ArgKind::NotificationKinds:
      return 7;
    case ArgKind::Reason:
      return 8;
    case ArgKind::Channel:
      return 9;
  }
  return std::variant_npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view args_json = fuzz::as_text(data, size);
  std::string_view name;
  if (!fuzz::split_first_line(args_json, name)) return 0;
  const ipc::CommandSignature* signature = ipc::find_command(name);
  if (signature == nullptr) return 0;
  FUZZ_CHECK(signature->name == name, "a command found by another name");

  // As the router does: anything that is not JSON counts as an object without keys.
  nlohmann::json args = nlohmann::json::parse(args_json, nullptr, false);
  if (args.is_discarded()) args = nlohmann::json::object();
  uint32_t channels_made = 0;
  ipc::ChannelFactory channels = [&](uint32_t) -> std::shared_ptr<ipc::Channel> {
    ++channels_made;
    return nullptr;
  };

  // The dispatcher's order: the first failing argument ends the call.
  for (const ipc::ArgSpec& spec : signature->args) {
    auto value = ipc::decode_argument(spec, signature->name, args, channels);
    if (!value) {
      const std::string frame =
          "invalid args `" + std::string(spec.key) + "` for command `" + std::string(signature->name) + "`: ";
      FUZZ_CHECK(value.error().starts_with(frame), "a failure outside its frame");
      FUZZ_CHECK(value.error().size() > frame.size(), "a frame without its failure");
      FUZZ_CHECK(platform::is_valid_utf8(value.error()), "a failure text that is not UTF-8");
      return 0;
    }
    FUZZ_CHECK(value->index() == value_index(spec.kind), "a value of another kind");
    if (spec.kind == ArgKind::Channel) {
      FUZZ_CHECK(std::get<std::shared_ptr<ipc::Channel>>(*value) != nullptr, "a call without its channel");
    }
    if (const auto* text = std::get_if<std::string>(&*value)) {
      FUZZ_CHECK(platform::is_valid_utf8(*text), "a text argument that is not UTF-8");
    }
  }
  return 0;
}

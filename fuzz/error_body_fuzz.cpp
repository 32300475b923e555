// The readers of a refused request's body, one per operation's error type. Holds: a body is
// either no JSON value (nothing) or one value; an empty list is the first status variant of a
// type that declares one, anything else the catch-all whose printed value reads back equal.
#include <cstdint>
#include <nlohmann/json.hpp>

#include "api/rest/error_types.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace quorvel::api::rest;

template <class E>
void check(const std::optional<E>& parsed, std::string_view body) {
  if (!parsed) return;
  if (parsed->status) {
    FUZZ_CHECK(!E::status_variants.empty() && *parsed->status == E::status_variants[0],
               "a status variant the type does not lead with");
    auto value = nlohmann::json::parse(body, nullptr, false);
    FUZZ_CHECK(value.is_array() && value.empty(), "a status variant from a body that is not []");
    FUZZ_CHECK(parsed->debug() == "Status" + std::to_string(*parsed->status), "status text");
    return;
  }
  FUZZ_CHECK(parsed->unknown_value != nullptr, "the catch-all without its value");
  const nlohmann::json& value = *parsed->unknown_value;
  FUZZ_CHECK(!(E::status_variants.size() > 0 && value.is_array() && value.empty()),
             "an empty list taken as the catch-all");
  const std::string printed = debug_json(value);
  auto reread = nlohmann::json::parse(printed, nullptr, false);
  FUZZ_CHECK(!reread.is_discarded() && reread == value, "the printed value does not read back");
  FUZZ_CHECK(parsed->debug() == "UnknownValue(" + printed + ")", "catch-all text");
}

}  // namespace

using Check = void (*)(std::string_view);
#define QUORVEL_FUZZ_ERROR_READER(op, Type, ...) \
  [](std::string_view body) { check(parse_##op##_error(body), body); },
constexpr Check kReaders[] = {QUORVEL_REST_OPERATIONS(QUORVEL_FUZZ_ERROR_READER)};
#undef QUORVEL_FUZZ_ERROR_READER

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view body = quorvel::fuzz::as_text(data, size);
  // The readers share the value reading and differ in their declared statuses: one without
  // any, one with, and one more in turn by the body's length.
  check(parse_available_games_error(body), body);
  check(parse_version_history_error(body), body);
  kReaders[size % std::size(kReaders)](body);
  return 0;
}

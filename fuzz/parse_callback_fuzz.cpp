// The login callback's request target. Input: "<expected state>\n<target>". Holds: the same
// outcome twice; only the callback path gives more than "not the callback"; every outcome text
// is UTF-8 (it reaches the page and the player).
#include <cstdint>
#include <variant>

#include "account/login_callback.hpp"
#include "fuzz_check.hpp"
#include "platform/env.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  std::string_view target = fuzz::as_text(data, size);
  std::string_view state;
  if (!fuzz::split_first_line(target, state)) return 0;

  const account::CallbackOutcome outcome = account::parse_callback(target, state);
  const account::CallbackOutcome again = account::parse_callback(target, state);
  FUZZ_CHECK(outcome == again, "the same target read two ways");
  if (std::holds_alternative<account::NotCallback>(outcome)) return 0;

  FUZZ_CHECK(target.find("callback") != std::string_view::npos, "a callback outside /callback");
  if (const auto* code = std::get_if<account::AuthorizationCode>(&outcome)) {
    FUZZ_CHECK(platform::is_valid_utf8(code->code), "a code that is not UTF-8");
    return 0;
  }
  const auto& failure = std::get<account::CallbackFailure>(outcome);
  FUZZ_CHECK(failure.message == account::kInvalidCallback ||
                 failure.message.starts_with("Anmeldung fehlgeschlagen: "),
             "a failure text of another kind");
  FUZZ_CHECK(platform::is_valid_utf8(failure.message), "a failure text that is not UTF-8");
  return 0;
}

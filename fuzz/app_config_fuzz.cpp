// config.json as found on disk. Holds: a value or a positioned failure; a value that can be
// written reads back as the same configuration.
#include <cstdint>

#include "app/app_config.hpp"
#include "fuzz_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quorvel;
  const std::string_view bytes = fuzz::as_text(data, size);
  auto config = app::parse_app_config(bytes);
  if (!config) {
    fuzz::check_read_error(config.error(), bytes);
    return 0;
  }
  // Writing refuses paths that are not UTF-8; anything it writes must read back unchanged.
  auto written = app::write_app_config(*config);
  if (!written) return 0;
  auto again = app::parse_app_config(*written);
  FUZZ_CHECK(again.has_value(), "a written config.json does not read back");
  FUZZ_CHECK(*again == *config, "a written config.json reads back differently");
  return 0;
}

// The self-updater's readers of what the release feed sends: the feed document and the
// minisign signature and key texts. Holds: a release is offered only for a newer version with
// a package at a safe address, and no text crashes a reader.
#include <cstdint>

#include "context/semver.hpp"
#include "fuzz_check.hpp"
#include "update/address.hpp"
#include "update/feed.hpp"
#include "update/minisign.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = quorvel::fuzz::as_text(data, size);
  static const auto running = *quorvel::context::parse_semver("0.12.0");
  for (const char* kind : {"appimage", "deb", "other"}) {
    auto release = quorvel::update::release_for(text, running, kind);
    if (!release || !*release) continue;
    auto version = quorvel::context::parse_semver((*release)->version);
    FUZZ_CHECK(version && quorvel::context::compare_semver(*version, running) > 0,
               "an update that is not newer");
    if (std::string_view(kind) == "other") {
      FUZZ_CHECK(!(*release)->package, "a package for a build that does not replace itself");
    } else {
      FUZZ_CHECK((*release)->package && quorvel::update::check_fetch_address((*release)->package->url),
                 "a package without a safe address");
    }
  }
  (void)quorvel::update::parse_signature(text);
  (void)quorvel::update::parse_public_key_file(text);
  (void)quorvel::update::parse_public_key_setting(text);
  return 0;
}

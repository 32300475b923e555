#pragma once
// Semantic versions (MAJOR.MINOR.PATCH[-PRE][+BUILD]).
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace quorvel::context {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // dot-separated identifiers, empty for a release
  std::string build;  // build metadata, empty when absent

  bool operator==(const SemVer&) const = default;
};

// Strict parse: numeric parts without leading zeros, identifiers of [0-9A-Za-z-].
std::expected<SemVer, std::string> parse_semver(std::string_view text);

std::string to_string(const SemVer& version);

// Precedence of semantic versions: negative, zero or positive as a is lower than, equal to
// or higher than b. A pre-release is lower than its release; build metadata is ignored.
int compare_semver(const SemVer& a, const SemVer& b);

}  // namespace quorvel::context

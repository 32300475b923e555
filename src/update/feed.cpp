/*
 * Turns the release feed's JSON into an offer for the running build, and checks that a signature's
 * trusted comment names that same offer. The RecordTraits specializations tie JSON keys to struct
 * members for read_record, with the platform part of the package keys fixed at compile time.
 * release_for parses, compares versions, then picks and checks the package. check_signed_for works
 * on plain text and compares it with a version and platform key such as release_for puts into a
 * Release.
 */
#include "update/feed.hpp"

#include <algorithm>
#include <vector>

#include "api/json/record.hpp"
#include "api/platform_id.hpp"
#include "update/address.hpp"
#include "update/texts.hpp"

namespace quorvel::api::json {

using update::FeedPackage;
using update::FeedPlatforms;
using update::ReleaseFeed;

template <>
struct RecordTraits<FeedPackage> {
  static constexpr std::string_view name = "FeedPackage";
  static constexpr auto fields = std::tuple{
      field("url", &FeedPackage::url),
      field("signature", &FeedPackage::signature),
  };
};

#if defined(__x86_64__)
#define QUORVEL_FEED_PLATFORM "linux-x86_64"
#elif defined(__aarch64__)
#define QUORVEL_FEED_PLATFORM "linux-aarch64"
#endif

// Adjacent string literals join, so on x86-64 the first key is "linux-x86_64-deb". On an
// architecture without a QUORVEL_FEED_PLATFORM above, this does not compile.
template <>
struct RecordTraits<FeedPlatforms> {
  static constexpr std::string_view name = "FeedPlatforms";
  static constexpr auto fields = std::tuple{
      field(QUORVEL_FEED_PLATFORM "-deb", &FeedPlatforms::deb),
      field(QUORVEL_FEED_PLATFORM "-appimage", &FeedPlatforms::appimage),
  };
};

template <>
struct RecordTraits<ReleaseFeed> {
  static constexpr std::string_view name = "ReleaseFeed";
  static constexpr auto fields = std::tuple{
      field("version", &ReleaseFeed::version),
      field("notes", &ReleaseFeed::notes),
      field("pub_date", &ReleaseFeed::pub_date),
      field("platforms", &ReleaseFeed::platforms),
  };
};

}  // namespace quorvel::api::json

namespace quorvel::update {

std::expected<std::optional<Release>, std::string> release_for(std::string_view feed_json,
                                                               const context::SemVer& running,
                                                               std::string_view install_kind) {
  auto feed = api::json::read_record<ReleaseFeed>(feed_json);
  if (!feed) return std::unexpected(std::string(kFeedInvalidPrefix) + feed.error().text());
  auto version = context::parse_semver(feed->version);
  if (!version) return std::unexpected(std::string(kFeedInvalidPrefix) + version.error());
  // An equal or older version ends here, before the package is looked at, so a missing package is
  // an error only when the release is newer.
  if (context::compare_semver(*version, running) <= 0) return std::nullopt;

  Release release{feed->version, feed->notes.value_or(""), feed->pub_date.value_or(""), std::nullopt};
  if (install_kind == "deb" || install_kind == "appimage") {
    auto& package = install_kind == "deb" ? feed->platforms.deb : feed->platforms.appimage;
    // platform_id() must give the same text as QUORVEL_FEED_PLATFORM: the package was read under
    // the macro's key, while this one is reported and stored.
    std::string key = api::platform_id() + "-" + std::string(install_kind);
    if (!package) return std::unexpected(std::string(kFeedNoPackagePrefix) + key);
    if (auto safe = check_fetch_address(package->url); !safe) return std::unexpected(safe.error());
    release.package = std::move(*package);
    release.platform_key = std::move(key);
  }
  return release;
}

std::expected<void, std::string> check_signed_for(std::string_view trusted_comment, std::string_view version,
                                                  std::string_view platform_key) {
  std::vector<std::string_view> versions, platforms;
  std::string_view rest = trusted_comment;
  while (!rest.empty()) {
    // Two separators in a row give an empty token, which has no colon and is skipped.
    const size_t end = rest.find_first_of(" \t");
    const std::string_view token = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // Split at the first colon, so a value may itself contain colons.
    const size_t colon = token.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = token.substr(0, colon), value = token.substr(colon + 1);
    if (key == "version") versions.push_back(value);
    if (key == "platform") platforms.push_back(value);
  }
  if (versions.empty()) return std::unexpected(std::string(kSignedForNoVersionPrefix) + std::string(version));
  // Each value must equal the wanted text exactly: for 0.13.0, "version:0.13.0 version:0.12.0" is
  // refused at the second token, and the text names 0.12.0.
  for (std::string_view signed_version : versions) {
    if (signed_version != version) {
      return std::unexpected(std::string(kSignedForVersionPrefix) + std::string(signed_version) +
                             std::string(kSignedForVersionInfix) + std::string(version));
    }
  }
  // any_of is false for an empty list, so a comment without a platform token needs its own test or
  // it would pass.
  if (platforms.empty() || std::any_of(platforms.begin(), platforms.end(),
                                       [&](std::string_view p) { return p != platform_key; })) {
    return std::unexpected(std::string(kSignedForOtherPackagePrefix) + std::string(platform_key) + ")");
  }
  return {};
}

}  // namespace quorvel::update

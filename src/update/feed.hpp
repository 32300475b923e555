#pragma once
// The release feed: a JSON document at the configured address,
//   {"version": "0.13.0", "notes": "...", "pub_date": "...",
//    "platforms": {"linux-x86_64-deb": {"url": "...", "signature": "<minisign text>"}, ...}}
// keyed by platform id and package kind; keys for other platforms are skipped.
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "context/semver.hpp"

namespace quorvel::update {

struct FeedPackage {
  std::string url;
  std::string signature;  // the minisign signature file's text
};

struct FeedPlatforms {
  std::optional<FeedPackage> deb;
  std::optional<FeedPackage> appimage;
};

struct ReleaseFeed {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  FeedPlatforms platforms;
};

// An update the feed offers to this build.
struct Release {
  std::string version;
  std::string notes;  // Markdown, possibly empty
  std::string pub_date;
  std::optional<FeedPackage> package;  // none for a build that does not replace itself
  std::string platform_key;            // the feed's key the package was chosen under
};

// "deb" and "appimage" install themselves and need their package in the feed; any other
// kind is offered the release without a package (the player fetches it from the site).
// None when the feed's version is not newer than `running`; an error text when the feed is
// malformed, names no package for this build, or a package lies at an unsafe address.
std::expected<std::optional<Release>, std::string> release_for(std::string_view feed_json,
                                                               const context::SemVer& running,
                                                               std::string_view install_kind);

// Whether a verified trusted comment signs exactly this release: its space- or tab-separated
// `key:value` tokens must name `version:<version>` and `platform:<platform_key>` (other
// tokens are ignored; a repeated key must repeat the value). The refusal names the cause.
std::expected<void, std::string> check_signed_for(std::string_view trusted_comment, std::string_view version,
                                                  std::string_view platform_key);

}  // namespace quorvel::update

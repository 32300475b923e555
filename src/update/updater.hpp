#pragma once
// The self-updater: asks the feed for a newer release, downloads its package into a private
// folder, verifies that file against the built-in key and installs the same file.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "api/http_client.hpp"
#include "context/semver.hpp"
#include "update/download.hpp"
#include "update/feed.hpp"
#include "update/install.hpp"
#include "update/minisign.hpp"

namespace quorvel::update {

struct UpdaterConfig {
  std::string endpoint;        // the release feed
  std::string public_key;      // base64 of the minisign public-key file
  context::SemVer running;     // this build's version
  InstallTarget target;        // how this build replaces itself
  std::filesystem::path work;  // where the private download folders are made
};

class Updater {
 public:
  Updater(std::shared_ptr<const api::HttpClient> client, UpdaterConfig config);

  // A release newer than the running one, or none. Without a usable key there is never an
  // update; the reason is written to the console on the first check only.
  boost::asio::awaitable<std::expected<std::optional<Release>, std::string>> check();

  // Downloads, verifies and installs. Nothing is installed unless the downloaded file's
  // signature is good; the download folder is gone afterwards either way.
  boost::asio::awaitable<std::expected<void, std::string>> download_and_install(Release release,
                                                                                DownloadEvents events);

  std::string running_version() const { return context::to_string(config_.running); }

 private:
  std::shared_ptr<const api::HttpClient> client_;
  UpdaterConfig config_;
  std::expected<PublicKey, std::string> key_;
  std::once_flag key_warning_;
};

}  // namespace quorvel::update

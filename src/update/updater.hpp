#pragma once
// The self-updater: asks the feed for a newer release, checks that its signature is made with
// the built-in key for exactly that version and package, downloads the package into sealed
// memory, verifies those bytes and installs the same bytes.
#include <boost/asio/awaitable.hpp>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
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

// How large a package may be: as a whole, and when its signature has the plain form.
struct PackageLimits {
  uint64_t package_bytes = kMaxPackageBytes;
  uint64_t plain_signed_bytes = kMaxPlainSignedBytes;
};

struct UpdaterConfig {
  std::string endpoint;     // the release feed
  std::string public_key;   // base64 of the minisign public-key file
  context::SemVer running;  // this build's version
  InstallTarget target;     // how this build replaces itself
  PackageLimits limits;
};

class Updater {
 public:
  Updater(std::shared_ptr<const api::HttpClient> client, UpdaterConfig config);

  // A release newer than the running one, or none. Without a usable key there is never an
  // update; the reason is written to the console on the first check only.
  boost::asio::awaitable<std::expected<std::optional<Release>, std::string>> check();

  // Downloads, verifies and installs. Nothing is installed unless the signature is good, its
  // trusted comment names the release's version and platform key and that version is newer
  // than the running one; nothing of the download stays behind either way.
  boost::asio::awaitable<std::expected<void, std::string>> download_and_install(Release release,
                                                                                DownloadEvents events);

  std::string running_version() const { return context::to_string(config_.running); }

  // For quitting: from now on no install begins, and this returns only once the one under
  // way has ended, so the process never ends in the middle of dpkg or of the image's
  // replacement. `waiting` runs first, once, when there is one to wait for.
  void finish_installs(const std::function<void()>& waiting = {});

 private:
  // The release is newer than the running one and its signature, made with our key, names
  // exactly its version and platform key.
  std::expected<Signature, std::string> check_release(const Release& release) const;

  std::shared_ptr<const api::HttpClient> client_;
  UpdaterConfig config_;
  std::expected<PublicKey, std::string> key_;
  std::once_flag key_warning_;

  // False once quitting has begun; otherwise counts the installs under way.
  bool begin_install();
  void end_install();
  std::mutex install_mutex_;
  std::condition_variable install_ended_;
  int installs_ = 0;
  bool finishing_ = false;
};

}  // namespace quorvel::update

/*
 * Takes an update in two separate calls: check returns a release, and the caller hands it back to
 * download_and_install. That second call judges the signature text before the download and the
 * sealed bytes after it, so each stage works on what the one before let through. Install jobs and
 * finish_installs meet through installs_ and finishing_, both guarded by install_mutex_.
 */
#include "update/updater.hpp"

#include "platform/co_try.hpp"
#include "platform/fatal.hpp"
#include "runtime/runtime.hpp"
#include "update/address.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

// key_ is parsed from config_, not from the moved-from parameter, which works because the class
// declares config_ before key_. A bad key does not fail construction; its error stays in key_ for
// both coroutines to test.
Updater::Updater(std::shared_ptr<const api::HttpClient> client, UpdaterConfig config)
    : client_(std::move(client)),
      config_(std::move(config)),
      key_(parse_public_key_setting(config_.public_key)) {}

boost::asio::awaitable<std::expected<std::optional<Release>, std::string>> Updater::check() {
  if (!key_) {
    std::call_once(key_warning_,
                   [this] { platform::warn_line(std::string(kSelfUpdateOffWarning) + key_.error()); });
    co_return std::nullopt;
  }
  if (auto safe = check_fetch_address(config_.endpoint); !safe) co_return std::unexpected(safe.error());
  api::HttpRequest request{
      .method = "GET", .url = config_.endpoint, .headers = {{"Accept", "application/json"}}};
  request.check_redirect = refused_redirect;
  auto response = co_await client_->perform(std::move(request));
  if (!response) co_return std::unexpected(std::string(kFeedUnreachablePrefix) + response.error().message);
  if (response->head.status != 200) {
    co_return std::unexpected(std::string(kFeedUnreachablePrefix) + "HTTP " +
                              std::to_string(response->head.status));
  }
  co_return release_for(response->body, config_.running, config_.target.kind);
}

std::expected<Signature, std::string> Updater::check_release(const Release& release) const {
  auto version = context::parse_semver(release.version);
  // An equal version compares as 0 and is refused like an older one; a version that does not parse
  // gets the same message.
  if (!version || context::compare_semver(*version, config_.running) <= 0) {
    return std::unexpected(std::string(kNotNewerPrefix) + release.version + std::string(kNotNewerInfix) +
                           running_version());
  }
  auto signature = check_signature_text(release.package->signature, *key_);
  if (!signature) return signature;
  if (auto bound = check_signed_for(signature->trusted_comment, release.version, release.platform_key);
      !bound) {
    return std::unexpected(bound.error());
  }
  return signature;
}

boost::asio::awaitable<std::expected<void, std::string>> Updater::download_and_install(
    Release release, DownloadEvents events) {
  if (!key_) co_return std::unexpected(key_.error());
  if (!release.package) co_return std::unexpected(std::string(kNoSelfUpdate));
  // What the signature is for is settled before a byte of the package is fetched.
  CO_TRY(const Signature signature, check_release(release));
  DownloadLimit limit{
      config_.limits.package_bytes,
      std::string(kPackageTooLargePrefix) + std::to_string(config_.limits.package_bytes) + " Bytes"};
  // Without prehashing the smaller limit wins: with 64 MiB for plain signatures and 500 MiB for
  // packages the limit becomes 67108864 bytes, while with 10 MiB for packages the first limit
  // stays.
  if (!signature.prehashed && config_.limits.plain_signed_bytes < limit.bytes) {
    limit = {config_.limits.plain_signed_bytes, plain_signature_too_large(config_.limits.plain_signed_bytes)};
  }
  CO_TRY(auto package,
         co_await download_package(client_, release.package->url, std::move(limit), std::move(events)));

  // Sealed first, then checked and installed from the same memory: nobody can change the
  // bytes in between.
  const PublicKey& key = *key_;
  const InstallTarget& target = config_.target;
  const uint64_t plain_limit = config_.limits.plain_signed_bytes;
  auto verify_and_install = [this, &package, &signature, &key, &target,
                             plain_limit]() -> std::expected<void, std::string> {
    // Quitting waits for an install that has begun here, and lets no new one begin.
    if (!begin_install()) return std::unexpected(std::string(kInstallNotBegunQuitting));
    // Lowers the count on each way out, an exception included; a count left above zero would keep
    // finish_installs waiting forever. It is created after begin_install has succeeded, so a
    // refused start is not counted down.
    struct Ended {
      Updater* updater;
      ~Ended() { updater->end_install(); }
    } ended{this};
    if (auto sealed = package.seal(); !sealed) return sealed;
    if (auto good = verify_package(package.fd(), signature, key, plain_limit); !good) return good;
    return install_verified(target, package);
  };
  try {
    co_return co_await runtime::run_blocking(std::ref(verify_and_install));
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(std::string(kInstallFailedPrefix) + e.what());
  }
}

void Updater::finish_installs(const std::function<void()>& waiting) {
  std::unique_lock lock(install_mutex_);
  // Set under the mutex that begin_install takes, so a racing install either sees the flag and is
  // refused or is already counted in installs_ and waited for.
  finishing_ = true;
  if (installs_ == 0) return;
  // The callback runs unlocked so that end_install can lower the count meanwhile. The predicate
  // below is tested before sleeping, so an install that ended during the callback is not missed.
  lock.unlock();
  if (waiting) waiting();
  lock.lock();
  install_ended_.wait(lock, [this] { return installs_ == 0; });
}

bool Updater::begin_install() {
  std::lock_guard lock(install_mutex_);
  if (finishing_) return false;
  ++installs_;
  return true;
}

void Updater::end_install() {
  {
    std::lock_guard lock(install_mutex_);
    --installs_;
  }
  install_ended_.notify_all();
}

}  // namespace quorvel::update

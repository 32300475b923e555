#include "update/updater.hpp"

#include "platform/co_try.hpp"
#include "platform/fatal.hpp"
#include "runtime/runtime.hpp"
#include "update/address.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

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
  auto response = co_await client_->perform(std::move(request));
  if (!response) co_return std::unexpected(std::string(kFeedUnreachablePrefix) + response.error().message);
  if (response->head.status != 200) {
    co_return std::unexpected(std::string(kFeedUnreachablePrefix) + "HTTP " +
                              std::to_string(response->head.status));
  }
  co_return release_for(response->body, config_.running, config_.target.kind);
}

boost::asio::awaitable<std::expected<void, std::string>> Updater::download_and_install(
    Release release, DownloadEvents events) {
  if (!key_) co_return std::unexpected(key_.error());
  if (!release.package) co_return std::unexpected(std::string(kNoSelfUpdate));
  CO_TRY(auto folder, PrivateFolder::create(config_.work));
  const std::string name = config_.target.kind == "deb" ? "update.deb" : "update.AppImage";
  CO_TRY(auto file,
         co_await download_to(client_, release.package->url, folder.path() / name, std::move(events)));

  // Check and install read the one descriptor; nothing downloads the package again.
  const int fd = file.fd();
  const std::filesystem::path& path = file.path();
  const std::string& signature = release.package->signature;
  const PublicKey& key = *key_;
  const InstallTarget& target = config_.target;
  auto verify_and_install = [fd, &path, &signature, &key, &target]() -> std::expected<void, std::string> {
    if (auto good = verify_fd(fd, signature, key); !good) return good;
    return install_verified(target, fd, path);
  };
  try {
    co_return co_await runtime::run_blocking(std::ref(verify_and_install));
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(std::string("Installation fehlgeschlagen: ") + e.what());
  }
}

}  // namespace quorvel::update

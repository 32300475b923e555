/*
 * Answers the page's two updater commands with JSON text. A check that finds a release stores it
 * under a new number, the rid, and the page sends that number back to install exactly this
 * release. The mutex guards the stored releases, the counter and the install flag; it is held for
 * short blocks only and never across a co_await. Two free functions prepare the updater's settings
 * and clear leftovers at start.
 */
#include "shell/updater_plugin.hpp"

#include <limits>
#include <utility>

#include "platform/co_try.hpp"
#include "platform/env.hpp"
#include "platform/fatal.hpp"
#include "platform/folders.hpp"
#include "shell/texts.hpp"
#include "update/leftovers.hpp"

namespace quorvel::shell {

using nlohmann::json;

namespace {
constexpr uint64_t kProgressStep = 256 * 1024;
}  // namespace

// `args` is taken by value so that it lives in this coroutine's frame: download_and_install holds
// only a reference to it while it is awaited here.
boost::asio::awaitable<PluginAnswer> UpdaterPlugin::call(std::string command, json args,
                                                         std::function<void(std::string)> send_event) {
  if (command == "check") co_return co_await check();
  if (command == "download_and_install") co_return co_await download_and_install(args, std::move(send_event));
  co_return std::unexpected("Command " + command + " not found");
}

boost::asio::awaitable<PluginAnswer> UpdaterPlugin::check() {
  CO_TRY(auto found, co_await updater_->check());
  if (!found) co_return "null";
  uint32_t rid = 0;
  {
    std::lock_guard lock(mutex_);
    // Each find gets a new rid, starting at 1, even for the same version; earlier entries stay, so
    // an older rid still works.
    rid = next_rid_++;
    releases_[rid] = *found;
  }
  const update::Release& release = *found;
  // The replace handler turns invalid UTF-8, for example in the release notes, into replacement
  // characters, where the default would throw.
  co_return json{{"rid", rid},
                 {"currentVersion", updater_->running_version()},
                 {"version", release.version},
                 {"date", release.pub_date},
                 {"body", release.notes}}
      .dump(-1, ' ', false, json::error_handler_t::replace);
}

boost::asio::awaitable<PluginAnswer> UpdaterPlugin::download_and_install(
    const json& args, std::function<void(std::string)> send_event) {
  const auto rid = args.is_object() ? args.find("rid") : args.end();
  // The range is checked on 64 bits before the cast: 4294967296 would otherwise wrap to 0, and -1
  // to 4294967295.
  if (rid == args.end() || !rid->is_number_integer() || rid->get<int64_t>() < 0 ||
      rid->get<int64_t>() > std::numeric_limits<uint32_t>::max()) {
    co_return std::unexpected(
        std::string("invalid args `rid` for command `download_and_install`: expected a number"));
  }
  update::Release release;
  {
    // Lookup, flag test and flag set share one lock, so two calls cannot both pass. The release is
    // copied because the download runs after the lock is gone.
    std::lock_guard lock(mutex_);
    auto it = releases_.find(static_cast<uint32_t>(rid->get<int64_t>()));
    if (it == releases_.end()) co_return std::unexpected(std::string(kUpdateNotFound));
    // One install at a time: a second one would race the first for the same file.
    if (installing_) co_return std::unexpected(std::string(kUpdateRunning));
    installing_ = true;
    release = it->second;
  }
  auto send = [send_event](json message) {
    if (send_event) send_event(message.dump());
  };
  // Pieces are gathered up to kProgressStep before they go to the page: every message is a
  // script run in the page, and a large package arrives in many small pieces.
  auto pending = std::make_shared<uint64_t>(0);
  auto flush = [send, pending] {
    if (*pending == 0) return;
    send({{"event", "Progress"}, {"data", {{"chunkLength", std::exchange(*pending, 0)}}}});
  };
  update::DownloadEvents events{
      .started =
          [send](std::optional<uint64_t> length) {
            json data = json::object();
            if (length) data["contentLength"] = *length;
            send({{"event", "Started"}, {"data", data}});
          },
      .progress =
          [pending, flush](uint64_t chunk) {
            *pending += chunk;
            if (*pending >= kProgressStep) flush();
          },
      .finished =
          [send, flush] {
            // Sends the remainder first, so the chunk lengths add up to the whole download before
            // "Finished" arrives.
            flush();
            send({{"event", "Finished"}});
          },
  };
  auto done = co_await updater_->download_and_install(std::move(release), std::move(events));
  {
    // Cleared after a returned error too, so that a failed install can be tried again with the
    // same rid.
    std::lock_guard lock(mutex_);
    installing_ = false;
  }
  if (!done) co_return std::unexpected(done.error());
  co_return "null";
}

update::UpdaterConfig updater_config(const context::ApplicationContext& ctx, std::string install_kind) {
  const auto& settings = ctx.config.plugins.updater;
  update::UpdaterConfig config;
  config.endpoint = settings.endpoints.empty() ? std::string() : settings.endpoints.front();
  if (auto feed = platform::env_utf8("QUORVEL_UPDATE_FEED")) config.endpoint = *feed;
  config.public_key = settings.public_key;
  config.running = ctx.product.version;
  config.target.kind = std::move(install_kind);
  if (auto image = platform::env_utf8("APPIMAGE")) config.target.appimage = *image;
  return config;
}

void remove_update_leftovers(std::string_view install_kind) {
  std::filesystem::path image;
  if (install_kind == "appimage") {
    // Read only for this kind: another package may have inherited APPIMAGE from the program that
    // started it, and then `image` stays empty.
    if (auto set = platform::env_utf8("APPIMAGE")) image = *set;
  }
  update::remove_update_leftovers(platform::temp_dir(), image,
                                  [](std::string line) { platform::warn_line(line); });
}

}  // namespace quorvel::shell

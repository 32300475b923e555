#pragma once
// The shell's updater plugin: "plugin:updater|check" and "plugin:updater|download_and_install"
// over the portable updater. The caller runs the coroutines on its task runtime.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "context/application_context.hpp"
#include "shell/plugins.hpp"
#include "update/updater.hpp"

namespace quorvel::shell {

class UpdaterPlugin {
 public:
  explicit UpdaterPlugin(std::shared_ptr<update::Updater> updater) : updater_(std::move(updater)) {}

  // The command by name; `send_event` carries the download's progress messages
  // ({"event":"Started","data":{"contentLength":n}}, "Progress" with "chunkLength",
  // "Finished") to the page's channel.
  boost::asio::awaitable<PluginAnswer> call(std::string command, nlohmann::json args,
                                            std::function<void(std::string)> send_event);

 private:
  // null, or {"rid","currentVersion","version","date","body"}; the rid names the release
  // for the download.
  boost::asio::awaitable<PluginAnswer> check();
  boost::asio::awaitable<PluginAnswer> download_and_install(const nlohmann::json& args,
                                                            std::function<void(std::string)> send_event);

  std::shared_ptr<update::Updater> updater_;
  std::mutex mutex_;
  std::map<uint32_t, update::Release> releases_;
  uint32_t next_rid_ = 1;
  bool installing_ = false;
};

// The updater's settings for this build: the feed (QUORVEL_UPDATE_FEED replaces it, for the
// development server), the key and version of the context, the package kind of the
// executable and, for an AppImage, the image at $APPIMAGE.
update::UpdaterConfig updater_config(const context::ApplicationContext& ctx, std::string install_kind);

// At start, by the launcher that holds the single-instance name: removes what an update
// killed in its middle left in the temporary folder and, for an AppImage, beside $APPIMAGE
// (update::remove_update_leftovers); each removal that fails is one warning.
void remove_update_leftovers(std::string_view install_kind);

}  // namespace quorvel::shell

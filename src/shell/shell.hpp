#pragma once
// The desktop shell as start-up sees it: register plugins and a setup step, then run the
// application described by the context until it ends.
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "context/application_context.hpp"
#include "shell/bridge.hpp"
#include "shell/plugins.hpp"
#include "shell/single_instance.hpp"

namespace quorvel::shell {

// Kept in registration order; each plugin's behaviour is built in its own place.
enum class Plugin { SingleInstance, Dialog, Opener, Updater, Process };

// A run error that comes from a failed setup step starts with this text.
inline constexpr std::string_view kSetupFailurePrefix = "Failed to setup app: ";

namespace detail {
struct AppCore;
}

// The running application as its parts see it. Copies share one application; calls after
// the application has ended do nothing.
class AppHandle {
 public:
  explicit AppHandle(std::shared_ptr<detail::AppCore> core);

  // Ends the event loop; Builder::run then returns the code. Callable from any thread: the
  // request is carried to the GTK main thread.
  void exit(int code);
  // The quit road of "Beenden" and of the shell's own close box: the quit task given to
  // Builder::on_quit (stop every play session, then exit with 0), else exit(0) at once.
  // Callable from any thread.
  void quit();
  // Brings the main window back from the tray, the task bar or behind other windows.
  // Callable from any thread.
  void bring_main_window_forward();

  // Inside the shell only.
  const std::shared_ptr<detail::AppCore>& core() const { return core_; }

 private:
  std::shared_ptr<detail::AppCore> core_;
};

using SetupStep = std::function<std::expected<void, std::string>(AppHandle&)>;
// Starts the quit task and returns at once; the task ends with AppHandle::exit(0).
using QuitTask = std::function<void(AppHandle)>;
using SecondInstanceCallback =
    std::function<void(AppHandle&, const std::vector<std::string>& args, std::string_view cwd)>;

// The setup step: the tray menu "Öffnen" / "Beenden", the tray icon with its handlers (a
// tray that cannot be shown only prints the warning), and the main window's handler.
std::expected<void, std::string> setup_tray(AppHandle& app);

// The second start as the running instance handles it: the main window comes forward.
void on_second_instance(AppHandle& app, const std::vector<std::string>& args, std::string_view cwd);

class Builder {
 public:
  Builder();

  Builder& plugin(Plugin p);
  // Registers the single-instance plugin with the name this process already holds (see
  // claim_single_instance): once the application runs, each later start runs `callback`
  // on the main thread.
  Builder& single_instance(InstanceGuard guard, SecondInstanceCallback callback);
  Builder& on_quit(QuitTask task);
  // How this build was installed ("deb", "appimage", "nsis" or "other"; "other" unless
  // given): the restart starts what the kind says.
  Builder& install_kind(std::string kind);
  // Runs once when the application starts, after its windows exist and before the event
  // loop. A failure ends run() with kSetupFailurePrefix and the step's error.
  Builder& setup(SetupStep step);
  // Receives every call of the pages through the bridge, on the main thread.
  Builder& on_invoke(BridgeHandler handler);

  const std::vector<Plugin>& plugins() const { return plugins_; }

  // The plugin commands ("plugin:<plugin>|<command>" that passed the permission check) go
  // here, on the main thread. Before the application runs they fail.
  std::function<void(PluginCall)> plugin_commands();
  // A handle of the application this builder runs; live from run() on.
  AppHandle handle() const;

  // Creates the context's start-up windows, serves the page scheme and runs the event loop
  // on the calling (main) thread. Returns the code requested with AppHandle::exit, or 0 when
  // the last window closed; an error when the toolkit cannot start or setup fails.
  std::expected<int, std::string> run(context::ApplicationContext ctx);

 private:
  std::vector<Plugin> plugins_;
  std::vector<SetupStep> setup_steps_;
  std::shared_ptr<detail::AppCore> core_;
  std::optional<InstanceGuard> instance_;
  SecondInstanceCallback on_second_instance_;
  BridgeHandler invoke_;
};

}  // namespace quorvel::shell

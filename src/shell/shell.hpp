#pragma once
// The desktop shell as start-up sees it: register plugins and a setup step, then run the
// application described by the context until it ends.
#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "context/application_context.hpp"
#include "shell/bridge.hpp"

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

 private:
  std::shared_ptr<detail::AppCore> core_;
};

using SetupStep = std::function<std::expected<void, std::string>(AppHandle&)>;

class Builder {
 public:
  Builder& plugin(Plugin p);
  // Runs once when the application starts, after its windows exist and before the event
  // loop. A failure ends run() with kSetupFailurePrefix and the step's error.
  Builder& setup(SetupStep step);
  // Receives every call of the pages through the bridge, on the main thread.
  Builder& on_invoke(BridgeHandler handler);

  const std::vector<Plugin>& plugins() const { return plugins_; }

  // Creates the context's start-up windows, serves the page scheme and runs the event loop
  // on the calling (main) thread. Returns the code requested with AppHandle::exit, or 0 when
  // the last window closed; an error when the toolkit cannot start or setup fails.
  std::expected<int, std::string> run(context::ApplicationContext ctx);

 private:
  std::vector<Plugin> plugins_;
  std::vector<SetupStep> setup_steps_;
  BridgeHandler invoke_;
};

}  // namespace quorvel::shell

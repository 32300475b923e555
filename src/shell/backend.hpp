#pragma once
// What the shell needs from a windowing toolkit. The GTK/WebKitGTK backend implements it
// here; a Windows backend would implement the same.
#include <expected>
#include <memory>
#include <string>

#include "context/application_context.hpp"
#include "shell/bridge.hpp"

namespace quorvel::shell {

class Backend {
 public:
  virtual ~Backend() = default;

  // Starts the toolkit and the web engine; fails when there is no display.
  virtual std::expected<void, std::string> init(const context::ApplicationContext& ctx) = 0;
  // Every web view created from now on talks to the page through this bridge.
  virtual void set_bridge(std::shared_ptr<Bridge> bridge) = 0;
  // Creates every window of the context that is created at start-up.
  virtual std::expected<void, std::string> create_windows() = 0;
  // Runs the event loop on the calling thread until an exit is requested or the last window
  // is gone; returns the requested code, else 0.
  virtual int run_loop() = 0;
  // Thread-safe; takes effect on the main thread.
  virtual void request_exit(int code) = 0;
};

// The backend of this platform. The context must outlive it.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace quorvel::shell

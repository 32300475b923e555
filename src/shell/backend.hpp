#pragma once
// What the shell needs from a windowing toolkit. The GTK/WebKitGTK backend implements it
// here; a Windows backend would implement the same.
#include <expected>
#include <memory>
#include <string>

#include "context/application_context.hpp"
#include "shell/bridge.hpp"
#include "shell/window.hpp"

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

  // Main thread. Every window created from now on reports its events here.
  virtual void set_window_events(WindowEventHandler handler) = 0;
  // Main thread: the open window with this label, or any one window with a page; null when
  // there is none.
  virtual std::shared_ptr<AppWindow> window(std::string_view label) = 0;
  virtual std::shared_ptr<AppWindow> any_window() = 0;
  // An event to the pages (window.__QUORVEL_BRIDGE__.emit); nothing without a bridge.
  virtual void emit(std::string_view event, std::string payload_json) = 0;
};

// The backend of this platform. The context must outlive it.
std::unique_ptr<Backend> make_platform_backend();

}  // namespace quorvel::shell

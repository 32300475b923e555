/*
 * Gathers start-up choices in the builder and a shared core, then brings up backend, windows,
 * plugins, setup steps and the second-instance service in that order and blocks in the event loop.
 * An AppHandle only refers to the same core, so one taken before run starts to work once run has
 * stored the backend there. Before that, and after run has detached, exit finds no backend and
 * does nothing.
 */
#include <glib.h>

#include <mutex>
#include <thread>

#include "shell/app_core.hpp"
#include "shell/backend.hpp"
#include "shell/shell.hpp"

namespace quorvel::shell {

AppHandle::AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

// Holding the lock across the call keeps run from clearing the backend in the middle of it;
// request_exit only queues, so no exit work happens under the lock.
void AppHandle::exit(int code) {
  std::lock_guard lock(core_->mutex);
  if (core_->backend) core_->backend->request_exit(code);
}

void AppHandle::quit() {
  detail::on_main_thread([core = core_] { core->spawn_quit(); });
}

void AppHandle::bring_main_window_forward() {
  detail::on_main_thread([core = core_] {
    if (auto w = main_window(*core)) bring_window_forward(*w);
  });
}

void on_second_instance(AppHandle& app, const std::vector<std::string>& args, std::string_view cwd) {
  on_second_instance(*app.core(), args, cwd);
}

Builder::Builder() : core_(std::make_shared<detail::AppCore>()) { core_->self = core_; }

Builder& Builder::plugin(Plugin p) {
  plugins_.push_back(p);
  return *this;
}

Builder& Builder::single_instance(InstanceGuard guard, SecondInstanceCallback callback) {
  plugins_.push_back(Plugin::SingleInstance);
  instance_ = std::move(guard);
  on_second_instance_ = std::move(callback);
  return *this;
}

Builder& Builder::on_quit(QuitTask task) {
  core_->quit_task = std::move(task);
  return *this;
}

Builder& Builder::install_kind(std::string kind) {
  core_->install_kind = std::move(kind);
  return *this;
}

Builder& Builder::setup(SetupStep step) {
  setup_steps_.push_back(std::move(step));
  return *this;
}

Builder& Builder::on_invoke(BridgeHandler handler) {
  invoke_ = std::move(handler);
  return *this;
}

// Captures the core and not its plugins member, because run replaces that member: a function taken
// before run still reaches the new one.
std::function<void(PluginCall)> Builder::plugin_commands() {
  return [core = core_](PluginCall call) { core->plugins.call(std::move(call)); };
}

AppHandle Builder::handle() const { return AppHandle(core_); }

std::expected<int, std::string> Builder::run(context::ApplicationContext ctx) {
  std::unique_ptr<Backend> backend = make_platform_backend();
  if (auto started = backend->init(ctx); !started) return std::unexpected(started.error());
  // Must precede create_windows, since a view is attached to the bridge while its window is being
  // opened.
  if (invoke_) backend->set_bridge(std::make_shared<Bridge>(invoke_));

  auto core = core_;
  core->ctx = &ctx;
  core->plugins =
      Plugins(AppInfo{ctx.product.name, ctx.config.version, ctx.config.identifier, core->install_kind});
  backend->set_window_events(
      [weak = std::weak_ptr<detail::AppCore>(core)](AppWindow& window, WindowEvent event) {
        if (auto c = weak.lock()) c->window_event(window, event);
      });
  if (auto created = backend->create_windows(); !created) return std::unexpected(created.error());

  {
    std::lock_guard lock(core->mutex);
    core->backend = backend.get();
  }
  core->plugins.set_host(core.get());
  AppHandle handle(core);
  // Undoes the wiring while the backend still exists; with the pointer cleared, a late
  // AppHandle::exit does nothing.
  auto detach = [&] {
    core->plugins.set_host(nullptr);
    core->tray.reset();
    core->window_handlers.clear();
    core->instance.reset();
    std::lock_guard lock(core->mutex);
    core->backend = nullptr;
    core->ctx = nullptr;
  };

  // Steps run in the order they were added, with the windows created but the loop not yet running;
  // the first failure skips the rest.
  for (auto& step : setup_steps_) {
    if (auto done = step(handle); !done) {
      detach();
      return std::unexpected(std::string(kSetupFailurePrefix) + done.error());
    }
  }
  if (instance_) {
    core->instance = std::move(instance_);
    instance_.reset();
    // The core owns this guard, so its callback holds the core weakly; a strong pointer would form
    // a cycle.
    core->instance->serve([weak = std::weak_ptr<detail::AppCore>(core), callback = on_second_instance_](
                              std::vector<std::string> args, std::string cwd) {
      auto c = weak.lock();
      if (!c || !callback) return;
      AppHandle h(c);
      callback(h, args, cwd);
    });
  }
  int code = backend->run_loop();
  detach();
  return code;
}

}  // namespace quorvel::shell

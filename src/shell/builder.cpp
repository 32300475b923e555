#include <mutex>

#include "shell/backend.hpp"
#include "shell/shell.hpp"

namespace quorvel::shell {

namespace detail {

// Shared by every AppHandle; knows the backend only while the event loop can run.
struct AppCore {
  std::mutex mutex;
  Backend* backend = nullptr;
};

}  // namespace detail

AppHandle::AppHandle(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

void AppHandle::exit(int code) {
  std::lock_guard lock(core_->mutex);
  if (core_->backend) core_->backend->request_exit(code);
}

Builder& Builder::plugin(Plugin p) {
  plugins_.push_back(p);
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

std::expected<int, std::string> Builder::run(context::ApplicationContext ctx) {
  std::unique_ptr<Backend> backend = make_platform_backend();
  if (auto started = backend->init(ctx); !started) return std::unexpected(started.error());
  if (invoke_) backend->set_bridge(std::make_shared<Bridge>(invoke_));
  if (auto created = backend->create_windows(); !created) return std::unexpected(created.error());

  auto core = std::make_shared<detail::AppCore>();
  core->backend = backend.get();
  AppHandle handle(core);
  auto detach = [&] {
    std::lock_guard lock(core->mutex);
    core->backend = nullptr;
  };

  for (auto& step : setup_steps_) {
    if (auto done = step(handle); !done) {
      detach();
      return std::unexpected(std::string(kSetupFailurePrefix) + done.error());
    }
  }
  int code = backend->run_loop();
  detach();
  return code;
}

}  // namespace quorvel::shell

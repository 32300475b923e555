#pragma once
// A dispatcher over a real AppState in private folders, and a way to wait for one answer.
#include <future>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "api/configuration.hpp"
#include "app/app_fixture.hpp"
#include "app/app_state.hpp"
#include "ipc/dispatcher.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::ipc {

class IpcHarness : public app::AppFixture {
 public:
  explicit IpcHarness(std::string base_url = "https://api.example.test",
                      std::shared_ptr<api::ApiClient> api = nullptr)
      : state_(std::make_shared<app::AppState>(app::make_app_state(
            std::move(base_url), config_json(), std::move(api), default_games(), app::AppConfig{}))) {}

  app::AppState& state() { return *state_; }
  std::shared_ptr<app::AppState> shared_state() { return state_; }

  Dispatcher make_dispatcher(std::vector<CommandRow> rows) {
    return Dispatcher(state_, commands_.executor(), std::move(rows));
  }

  struct Sent {
    bool handled = false;
    std::future<Answer> answer;
  };

  // Dispatches and returns the future of the one answer (ready at once for a name that is
  // not handled only if the resolver was dropped, which it must not be).
  Sent send(Dispatcher& dispatcher, std::string command, nlohmann::json args = nlohmann::json::object(),
            ChannelFactory channels = nullptr) {
    auto promise = std::make_shared<std::promise<Answer>>();
    Sent sent;
    sent.answer = promise->get_future();
    Invocation inv{std::move(command), std::move(args),
                   Resolver([promise](Answer a) { promise->set_value(std::move(a)); }), std::move(channels),
                   nullptr};
    sent.handled = dispatcher.dispatch(std::move(inv));
    if (!sent.handled) {
      // The shell's part: the name is no command.
      inv.resolver.reject(command_not_found(inv.command));
    }
    return sent;
  }

  Answer call(Dispatcher& dispatcher, std::string command, nlohmann::json args = nlohmann::json::object()) {
    return send(dispatcher, std::move(command), std::move(args)).answer.get();
  }

  runtime::Runtime& commands() { return commands_; }

 private:
  std::shared_ptr<app::AppState> state_;
  runtime::Runtime commands_{4, 2};
};

}  // namespace quorvel::ipc

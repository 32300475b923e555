/*
 * Turns a page's call into an Invocation, checks it and passes it on. route() moves the call's
 * parts into the Invocation and wraps the reply function in a Resolver, so refusals made here and
 * answers given later by a handler both go through envelope(). The window and webview labels stay
 * in the PageCall, because only the access check needs them.
 */
#include "ipc/router.hpp"

#include "api/json/json_text.hpp"

namespace quorvel::ipc {

namespace {

class CallChannel final : public Channel {
 public:
  explicit CallChannel(std::function<void(std::string)> send) : send_(std::move(send)) {}
  void send(std::string json) override {
    if (send_) send_(std::move(json));
  }

 private:
  std::function<void(std::string)> send_;
};

}  // namespace

std::string envelope(const Answer& answer) {
  std::string out;
  // The fixed text around a value takes 20 bytes, so 24 spare ones avoid a second allocation: null
  // becomes {"ok":true,"value":null}.
  out.reserve(answer ? answer->size() + 24 : 128);
  if (answer) {
    out += R"({"ok":true,"value":)";
    out += *answer;
  } else {
    out += R"({"ok":false,"error":)";
    api::json::append_json_string(out, answer.error());
  }
  out += '}';
  return out;
}

void Router::add_plugin(std::string plugin, PluginHandler handler) {
  // Adding a plugin under a name already present replaces its handler.
  plugins_[std::move(plugin)] = std::move(handler);
}

void Router::route(PageCall call) {
  Invocation invocation;
  invocation.command = std::move(call.command);
  invocation.resolver = Resolver([reply = std::move(call.reply)](Answer answer) {
    if (reply) reply(envelope(answer));
  });
  // The page always sends an object; anything it cannot have meant counts as no keys.
  invocation.args = nlohmann::json::parse(call.args_json, nullptr, false);
  // With exceptions switched off, parse reports malformed or empty text as a discarded value.
  if (invocation.args.is_discarded()) invocation.args = nlohmann::json::object();
  if (call.channel) {
    invocation.channels = [make = std::move(call.channel)](uint32_t id) -> std::shared_ptr<Channel> {
      return std::make_shared<CallChannel>(make(id));
    };
  }
  invocation.app = std::move(call.app);

  auto access = check_command_access(invocation.command, call.window_label, call.webview_label,
                                     call.local ? Origin::Local : Origin::Remote);
  if (!access) {
    invocation.resolver.reject(std::move(access.error()));
    return;
  }
  std::string_view plugin, command;
  if (split_plugin_command(invocation.command, plugin, command)) {
    auto it = plugins_.find(plugin);
    if (it == plugins_.end()) {
      invocation.resolver.reject(command_not_found(command));
      return;
    }
    // The command view points into invocation.command, which the next line moves away, so the
    // handler gets its name from this copy.
    const std::string command_name(command);
    it->second(command_name, std::move(invocation), std::move(*access));
    return;
  }
  if (!dispatcher_->dispatch(std::move(invocation))) {
    invocation.resolver.reject(command_not_found(invocation.command));
  }
}

}  // namespace quorvel::ipc

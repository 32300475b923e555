#pragma once
// Where a page's call goes: the permission check first, then a plugin of the shell or the
// program's dispatch; every call is answered once with the bridge's envelope.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/dispatcher.hpp"
#include "ipc/permissions.hpp"

namespace quorvel::ipc {

// '{"ok":true,"value":<JSON>}' or '{"ok":false,"error":"<text>"}'
std::string envelope(const Answer& answer);

// A plugin command that passed the check, with the grants that let it through.
using PluginHandler =
    std::function<void(std::string_view command, Invocation invocation, std::vector<CommandGrant> grants)>;

// A call as the bridge hands it over, in plain types.
struct PageCall {
  std::string command;
  std::string args_json;
  std::string window_label;
  std::string webview_label;
  bool local = false;
  std::function<void(std::string envelope_json)> reply;
  std::function<std::function<void(std::string json)>(uint32_t id)> channel;
  std::shared_ptr<AppControl> app;
};

class Router {
 public:
  explicit Router(std::shared_ptr<Dispatcher> dispatcher) : dispatcher_(std::move(dispatcher)) {}

  // A plugin's commands, by the plugin part of "plugin:<plugin>|<command>".
  void add_plugin(std::string plugin, PluginHandler handler);

  void route(PageCall call);

 private:
  std::shared_ptr<Dispatcher> dispatcher_;
  std::map<std::string, PluginHandler, std::less<>> plugins_;
};

}  // namespace quorvel::ipc

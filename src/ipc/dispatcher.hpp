#pragma once
// Matches a call to its command, decodes its arguments in the command's order and runs its
// handler: in place for the one synchronous command, else as a detached task on the
// shell's runtime.
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/app_state.hpp"
#include "ipc/arguments.hpp"
#include "ipc/commands.hpp"
#include "ipc/invocation.hpp"

namespace quorvel::ipc {

// What a handler receives: the state, the application handle (for the commands that take
// it) and its decoded arguments, read by key with the type of their kind.
class CommandCall {
 public:
  CommandCall(app::AppState& state, const CommandSignature& signature, std::vector<ArgValue> args,
              std::shared_ptr<AppControl> app)
      : state_(state), signature_(signature), args_(std::move(args)), app_(std::move(app)) {}

  app::AppState& state() const { return state_; }
  // Null for a call that came without one; only commands marked with_app read it.
  AppControl* app() const { return app_.get(); }
  const std::shared_ptr<AppControl>& shared_app() const { return app_; }
  std::string_view command() const { return signature_.name; }
  const CommandSignature& signature() const { return signature_; }
  // In the order of the signature's arguments.
  const std::vector<ArgValue>& values() const { return args_; }

  // The decoded value of `key`. Asking for a key the command does not have (std::logic_error)
  // or with another kind's type (std::bad_variant_access) is a programming fault and throws;
  // the call is then answered with the fault's text.
  template <class T>
  T& get(std::string_view key) {
    return std::get<T>(args_[index(key)]);
  }
  const std::string& text(std::string_view key) { return get<std::string>(key); }
  const std::optional<std::string>& optional_text(std::string_view key) {
    return get<std::optional<std::string>>(key);
  }
  int64_t int64(std::string_view key) { return get<int64_t>(key); }
  std::optional<int64_t> optional_int64(std::string_view key) { return get<std::optional<int64_t>>(key); }
  int32_t int32(std::string_view key) { return get<int32_t>(key); }
  bool boolean(std::string_view key) { return get<bool>(key); }
  std::shared_ptr<Channel> channel(std::string_view key) { return get<std::shared_ptr<Channel>>(key); }

 private:
  size_t index(std::string_view key) const;

  app::AppState& state_;
  const CommandSignature& signature_;
  std::vector<ArgValue> args_;
  std::shared_ptr<AppControl> app_;
};

using AsyncHandler = std::function<boost::asio::awaitable<Answer>(CommandCall&)>;
using InPlaceHandler = std::function<Answer(CommandCall&)>;

// One row of the table: a command of command_signatures() and its handler. A command whose
// subsystem is not built has no row and answers "Command <name> not found".
struct CommandRow {
  std::string_view name;
  std::variant<AsyncHandler, InPlaceHandler> handler;
};

class Dispatcher {
 public:
  // Throws std::logic_error for a row that names no command, names one twice, or whose
  // handler kind does not match the command (in place or task).
  Dispatcher(std::shared_ptr<app::AppState> state, boost::asio::any_io_executor executor,
             std::vector<CommandRow> rows);

  // True once the command has been started (or, in place, answered); false for a name that
  // is no command with a row, leaving the invocation untouched for the shell to reject.
  bool dispatch(Invocation&& invocation);

  // Decodes the arguments in order; the first failing one rejects the call.
  static std::expected<std::vector<ArgValue>, std::string> decode_arguments(
      const CommandSignature& signature, const Invocation& invocation);

 private:
  struct Entry {
    const CommandSignature* signature;
    std::variant<AsyncHandler, InPlaceHandler> handler;
  };
  struct Table {
    std::unordered_map<std::string_view, Entry> entries;
  };

  std::shared_ptr<app::AppState> state_;
  boost::asio::any_io_executor executor_;
  std::shared_ptr<const Table> table_;
};

}  // namespace quorvel::ipc

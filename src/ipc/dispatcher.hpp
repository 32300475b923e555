#pragma once
// Matches a call to its command, decodes its arguments in the command's order and runs its
// handler: in place for the one synchronous command, else as a detached task on the
// shell's runtime.
#include <array>
#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <variant>
#include <vector>

#include "app/app_state.hpp"
#include "ipc/arg_fields.hpp"
#include "ipc/arguments.hpp"
#include "ipc/commands.hpp"
#include "ipc/invocation.hpp"

namespace quorvel::ipc {

// What a handler receives: the state, the application handle (for the commands that take
// it) and its decoded arguments.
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
  // In the order of the signature's arguments; command_row's handlers get them as their struct.
  const std::vector<ArgValue>& values() const { return args_; }
  std::vector<ArgValue>& values() { return args_; }

 private:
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

namespace detail {

template <size_t N>
constexpr bool same_args(std::span<const ArgSpec> table, const std::array<ArgSpec, N>& own) {
  if (table.size() != N) return false;
  for (size_t i = 0; i < N; ++i) {
    if (table[i].key != own[i].key || table[i].kind != own[i].kind) return false;
  }
  return true;
}

// A handler is `(CommandCall&)` or `(CommandCall&, Args)`, answering in place (Answer) or as a
// task (awaitable<Answer>).
template <class Call>
struct HandlerShape;
template <class C, class R>
struct HandlerShape<R (C::*)(CommandCall&) const> {
  using args = NoArgs;
  using result = R;
};
template <class C, class R, class A>
struct HandlerShape<R (C::*)(CommandCall&, A) const> {
  using args = std::remove_cvref_t<A>;
  using result = R;
};

template <class Handler>
using HandlerOf = HandlerShape<decltype(&Handler::operator())>;

template <class Handler>
inline constexpr bool answers_in_place = std::is_same_v<typename HandlerOf<Handler>::result, Answer>;

}  // namespace detail

// A command's name, checked while compiling against the command table: it must be a
// command's, whose arguments are `Args`'s and which runs in place exactly when `InPlace`.
template <class Args, bool InPlace>
struct CommandName {
  std::string_view name;

  template <size_t N>
  consteval CommandName(const char (&text)[N]) : name(text, N - 1) {
    // By index: the sanitizer build cannot compare pointers while compiling.
    const size_t index = command_index(name);
    if (index == command_signatures().size()) throw "no command has this name";
    const CommandSignature& signature = command_signatures()[index];
    if (!detail::same_args(signature.args, arg_specs<Args>)) throw "the command takes other arguments";
    if (signature.in_place != InPlace) throw "the command runs the other way (in place or as a task)";
  }
};

// A row whose handler receives its arguments as their struct, decoded in the order of the
// struct's fields: `command_row("api_launch_game", [](CommandCall& c, LaunchGameArgs a) ...)`.
template <class Handler>
CommandRow command_row(
    CommandName<typename detail::HandlerOf<Handler>::args, detail::answers_in_place<Handler>> name,
    Handler handler) {
  using Args = typename detail::HandlerOf<Handler>::args;
  auto run = [handler = std::move(handler)](CommandCall& call) {
    if constexpr (std::is_same_v<Args, NoArgs>) {
      return handler(call);
    } else {
      return handler(call, take_args<Args>(call.values()));
    }
  };
  if constexpr (detail::answers_in_place<Handler>) {
    return {name.name, InPlaceHandler(std::move(run))};
  } else {
    return {name.name, AsyncHandler(std::move(run))};
  }
}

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
  static std::expected<std::vector<ArgValue>, std::string> decode_arguments(const CommandSignature& signature,
                                                                            const Invocation& invocation);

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

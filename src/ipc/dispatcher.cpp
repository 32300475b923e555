/*
 * Builds a lookup table from the command rows and runs each incoming call through it. The
 * constructor checks every row against the signature table, so dispatch() can rely on an entry's
 * handler kind and signature agreeing. Both the in-place and the task path decode the arguments,
 * build a CommandCall, run the handler and hand one Answer to the resolver. A decoding error or a
 * std::exception becomes an error answer on either path.
 */
#include "ipc/dispatcher.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <exception>
#include <stdexcept>

#include "app/texts.hpp"

namespace quorvel::ipc {

namespace asio = boost::asio;

Dispatcher::Dispatcher(std::shared_ptr<app::AppState> state, asio::any_io_executor executor,
                       std::vector<CommandRow> rows)
    : state_(std::move(state)), executor_(std::move(executor)) {
  auto table = std::make_shared<Table>();
  for (CommandRow& row : rows) {
    const CommandSignature* signature = find_command(row.name);
    if (signature == nullptr) throw std::logic_error("no command " + std::string(row.name));
    const bool in_place = std::holds_alternative<InPlaceHandler>(row.handler);
    if (in_place != signature->in_place) {
      throw std::logic_error("command " + std::string(row.name) + " has the wrong handler kind");
    }
    // Keyed by the signature's name, not the row's: the key is only a view, and the signature
    // table's text lasts for the whole program.
    auto [it, inserted] = table->entries.emplace(signature->name, Entry{signature, std::move(row.handler)});
    if (!inserted) throw std::logic_error("command " + std::string(row.name) + " has two rows");
  }
  table_ = std::move(table);
}

std::expected<std::vector<ArgValue>, std::string> Dispatcher::decode_arguments(
    const CommandSignature& signature, const Invocation& invocation) {
  std::vector<ArgValue> values;
  values.reserve(signature.args.size());
  for (const ArgSpec& spec : signature.args) {
    auto value = decode_argument(spec, signature.name, invocation.args, invocation.channels);
    if (!value) return std::unexpected(std::move(value.error()));
    values.push_back(std::move(*value));
  }
  return values;
}

namespace {

std::string handler_fault(const std::exception& e) {
  return std::string(app::kHandlerFaultPrefix) + e.what();
}

// The parameters are held in the coroutine's frame. `handler` points into the table and
// CommandCall keeps only a reference to the state, so `keep_table` and `state` must be owned here
// for the task to outlive the Dispatcher.
asio::awaitable<void> run_task(std::shared_ptr<const void> keep_table, const CommandSignature* signature,
                               const AsyncHandler* handler, std::shared_ptr<app::AppState> state,
                               Invocation invocation) {
  Answer answer;
  try {
    auto args = Dispatcher::decode_arguments(*signature, invocation);
    if (!args) {
      answer = std::unexpected(std::move(args.error()));
    } else {
      CommandCall call(*state, *signature, std::move(*args), invocation.app);
      answer = co_await (*handler)(call);
    }
  } catch (const std::exception& e) {
    answer = std::unexpected(handler_fault(e));
  }
  invocation.resolver.answer(std::move(answer));
  (void)keep_table;
}

}  // namespace

bool Dispatcher::dispatch(Invocation&& invocation) {
  // The table holds exactly the commands with a row, under their exact names.
  auto it = table_->entries.find(invocation.command);
  if (it == table_->entries.end()) return false;
  const Entry& entry = it->second;

  if (const auto* in_place = std::get_if<InPlaceHandler>(&entry.handler)) {
    Answer answer;
    try {
      auto args = decode_arguments(*entry.signature, invocation);
      if (!args) {
        answer = std::unexpected(std::move(args.error()));
      } else {
        CommandCall call(*state_, *entry.signature, std::move(*args), invocation.app);
        answer = (*in_place)(call);
      }
    } catch (const std::exception& e) {
      answer = std::unexpected(handler_fault(e));
    }
    invocation.resolver.answer(std::move(answer));
    return true;
  }

  const auto* handler = &std::get<AsyncHandler>(entry.handler);
  // The invocation is moved into the task, so arguments are decoded there and bad ones still make
  // dispatch() return true.
  asio::co_spawn(executor_, run_task(table_, entry.signature, handler, state_, std::move(invocation)),
                 asio::detached);
  return true;
}

}  // namespace quorvel::ipc

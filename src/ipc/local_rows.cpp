/*
 * Binds four commands to the application core, encoding what each returns. The lambdas' explicit
 * return types matter: command_row reads them to choose an in-place handler or a task.
 */
#include "ipc/local_rows.hpp"

#include "app/local_commands.hpp"
#include "ipc/encoding.hpp"

namespace quorvel::ipc {

namespace asio = boost::asio;

std::vector<CommandRow> local_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back(command_row("app_website_url", [](CommandCall& call) -> Answer {
    return encode_text(app::website_url(call.state()));
  }));
  rows.push_back(command_row("app_update_context", [](CommandCall& call) -> asio::awaitable<Answer> {
    co_return app::json_write_update_context(co_await app::update_context(call.state()));
  }));
  rows.push_back(command_row("api_get_download_dir", [](CommandCall& call) -> asio::awaitable<Answer> {
    co_return encode_text(co_await app::get_download_dir(call.state()));
  }));
  rows.push_back(command_row(
      "api_set_download_dir", [](CommandCall& call, SetDownloadDirArgs a) -> asio::awaitable<Answer> {
        // Without an encoder, reply() takes its expected<void> form: success answers JSON null,
        // failure keeps its error text.
        co_return reply(co_await app::set_download_dir(call.state(), std::move(a.path.text)));
      }));
  return rows;
}

}  // namespace quorvel::ipc

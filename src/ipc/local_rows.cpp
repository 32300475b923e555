#include "ipc/local_rows.hpp"

#include "app/local_commands.hpp"
#include "ipc/encoding.hpp"

namespace quorvel::ipc {

namespace asio = boost::asio;

std::vector<CommandRow> local_command_rows() {
  std::vector<CommandRow> rows;
  rows.push_back({"app_website_url", InPlaceHandler([](CommandCall& call) -> Answer {
                    return encode_text(app::website_url(call.state()));
                  })});
  rows.push_back({"app_update_context", AsyncHandler([](CommandCall& call) -> asio::awaitable<Answer> {
                    co_return app::json_write_update_context(co_await app::update_context(call.state()));
                  })});
  rows.push_back({"api_get_download_dir", AsyncHandler([](CommandCall& call) -> asio::awaitable<Answer> {
                    co_return encode_text(co_await app::get_download_dir(call.state()));
                  })});
  rows.push_back({"api_set_download_dir", AsyncHandler([](CommandCall& call) -> asio::awaitable<Answer> {
                    co_return reply(co_await app::set_download_dir(call.state(), call.text("path")));
                  })});
  return rows;
}

}  // namespace quorvel::ipc

#pragma once
// The table rows of the commands the application core answers itself.
#include <vector>

#include "ipc/dispatcher.hpp"

namespace quorvel::ipc {

// app_website_url, app_update_context, api_get_download_dir, api_set_download_dir.
std::vector<CommandRow> local_command_rows();

}  // namespace quorvel::ipc

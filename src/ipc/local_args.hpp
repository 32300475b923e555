#pragma once
// The arguments of the local commands that take any (see ipc/arg_fields.hpp).
#include <tuple>

#include "ipc/arg_fields.hpp"

namespace quorvel::ipc {

// api_set_download_dir
struct SetDownloadDirArgs {
  PathText path;
  static constexpr auto arg_fields() { return std::tuple(arg_field("path", &SetDownloadDirArgs::path)); }
};

}  // namespace quorvel::ipc

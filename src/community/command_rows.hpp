#pragma once
// The dispatcher's rows of the 27 community commands.
#include <vector>

#include "ipc/dispatcher.hpp"

namespace quorvel::community {

std::vector<ipc::CommandRow> community_command_rows();

}  // namespace quorvel::community

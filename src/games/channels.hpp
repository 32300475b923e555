#pragma once
#include <optional>
#include <string>
#include <vector>

namespace quorvel::games {

// The distinct non-empty channels in ascending byte order; ["live"] when there are none.
std::vector<std::string> distinct_channels(const std::vector<std::optional<std::string>>& channels);

}  // namespace quorvel::games

#include "games/channels.hpp"

#include <set>

namespace quorvel::games {

std::vector<std::string> distinct_channels(const std::vector<std::optional<std::string>>& channels) {
  std::set<std::string> found;  // std::string's order is byte order: a prefix comes first
  for (const auto& channel : channels) {
    if (channel && !channel->empty()) found.insert(*channel);
  }
  if (found.empty()) found.insert("live");
  return {found.begin(), found.end()};
}

}  // namespace quorvel::games

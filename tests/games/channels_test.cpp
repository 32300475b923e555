/*
 * Checks that optional channel names are reduced to a sorted list without repeats, with "live"
 * standing in when no name is left.
 */
#include "games/channels.hpp"

#include <gtest/gtest.h>

namespace quorvel::games {
namespace {

TEST(DistinctChannels, SortedOnceEachWithLiveOnlyWhenNoneExists) {
  using In = std::vector<std::optional<std::string>>;
  using Out = std::vector<std::string>;
  // Order goes by bytes: "Live" precedes "live", and 0xc3 sorts after "e".
  const std::pair<In, Out> cases[] = {
      {{"beta", "live", "beta", std::nullopt}, {"beta", "live"}},
      {{}, {"live"}},
      {{std::nullopt, "", std::nullopt}, {"live"}},
      {{"ptb"}, {"ptb"}},
      {{"live", "Live"}, {"Live", "live"}},
      {{"beta2", "beta", "b\xc3\xa4ta"}, {"beta", "beta2", "b\xc3\xa4ta"}},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(distinct_channels(in), out);
}

}  // namespace
}  // namespace quorvel::games

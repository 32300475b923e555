// The record reader on every server record, in its object and array forms and as a list.
// Input: "<RecordName>\n<body>" reads one record, "<RecordName>[]\n<body>" a list of them.
// Holds: a value or a failure positioned inside the body, and the same outcome twice.
#include <cstdint>
#include <string_view>

#include "api/records/readers.hpp"
#include "fuzz_check.hpp"

namespace {

using namespace quorvel;
using namespace quorvel::api::records;

// T is a single record or a vector of them. The same bytes are read twice, so anything the first
// read left behind would show as a difference in the second.
template <class T>
void read_both_ways(std::string_view body) {
  auto first = api::json::read_json<T>(body);
  auto second = api::json::read_json<T>(body);
  FUZZ_CHECK(first.has_value() == second.has_value(), "reading is not repeatable");
  if (!first) {
    fuzz::check_read_error(first.error(), body);
    // Both errors can be read here: this branch means that first failed, and the check above has
    // shown that second failed too.
    FUZZ_CHECK(first.error() == second.error(), "a different failure the second time");
  }
}

// The result tells whether the name chose R, not whether the body could be read; true ends the
// search in read_any.
template <class R>
bool read_named(std::string_view name, std::string_view body) {
  constexpr std::string_view record = api::json::RecordTraits<R>::name;
  if (name == record) {
    read_both_ways<R>(body);
    return true;
  }
  // The length test makes this an exact match. For VoteResponse (12 characters) only the 14
  // characters of "VoteResponse[]" pass; without it "VoteResponseX[]" would pass too.
  if (name.size() == record.size() + 2 && name.starts_with(record) && name.ends_with("[]")) {
    read_both_ways<std::vector<R>>(body);
    return true;
  }
  return false;
}

// The fold over || stops at the first type whose name matches, and a name that matches none reads
// nothing.
template <class... R>
void read_any(std::string_view name, std::string_view body) {
  (void)(read_named<R>(name, body) || ...);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view body = fuzz::as_text(data, size);
  std::string_view name;
  if (!fuzz::split_first_line(body, name)) return 0;
  read_any<GameResponse, GameVersionResponse, ManifestEntry, LaunchAuthorizationResponse, CurrentUserResponse,
           GamePlaytime, UserPlaytimeResponse, StartPlaySessionResponse, HeartbeatResponse,
           StopPlaySessionResponse, MyFeedbackResponse, FeedbackMessageResponse, MyFeedbackDetailResponse,
           FeedbackCreatedResponse, ForumAuthorResponse, ForumViewerResponse, ForumCategoryRef,
           ForumCategoryResponse, ForumThreadSummaryResponse, ForumReplyResponse, ForumThreadDetailResponse,
           ForumThreadResponse, ForumThreadPageResponse, ForumOverviewResponse, ForumMeResponse, VoteResponse,
           NewsEntryResponse, NewsPageResponse, NewsPostResponse, NotificationResponse,
           NotificationPageResponse, UnreadNotificationsResponse, PollOptionDefinition, PollOptionVotes,
           GamePollResults, GamePollResponse, LinkedIdea, ItemResponse, MilestoneResponse, RoadmapResponse,
           LinkedRoadmapItem>(name, body);
  return 0;
}

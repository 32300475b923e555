#pragma once
// Server poll records into the UI records of the polls section. Every message is "Poll
// response is missing " and the phrase of the first required part that is absent.
#include "api/records/polls.hpp"
#include "community/conversion.hpp"
#include "community/poll_views.hpp"

namespace quorvel::community {

Converted<GamePollView> game_poll_from_response(api::records::GamePollResponse response);
Converted<PollOptionDefinitionView> poll_option_from_response(api::records::PollOptionDefinition response);
Converted<PollOptionVotesView> poll_option_from_response(api::records::PollOptionVotes response);

}  // namespace quorvel::community

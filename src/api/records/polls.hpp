/*
 * Represents a poll, the choices it offers and, where present, the votes for them. The definition
 * of a choice and its result are separate structs, joined by a common key, so a poll can be read
 * whether or not it brings results. State such as open or answered arrives as flags and is not
 * computed here.
 */
#pragma once
// Poll records: a poll as the player sees it, its answers and its results.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// The key is what identifies a choice; the label is the text to show.
struct PollOptionDefinition {
  std::optional<std::string> key;
  std::optional<std::string> label;
};

// Repeats the label, so results can be shown without looking up the definitions.
struct PollOptionVotes {
  std::optional<std::string> key;
  std::optional<std::string> label;
  std::optional<int32_t> votes;
};

// Do not work out participants from the votes: an answer holds a list of options, so two people
// who pick two each may give four votes.
struct GamePollResults {
  std::optional<int64_t> participants;
  List<PollOptionVotes> options;
};

struct GamePollResponse {
  std::optional<std::string> key;
  std::optional<std::string> question;
  Nullable<std::string> description;
  std::optional<PollKind> kind;
  List<PollOptionDefinition> options;
  std::optional<bool> allow_comment;
  Nullable<DateTime> opens_at;
  Nullable<DateTime> closes_at;
  // Delivered next to the opening and closing times, both of which are Nullable, so the times
  // alone may not settle it.
  std::optional<bool> open;
  Nullable<std::string> trigger;
  std::optional<bool> answered;
  std::optional<bool> dismissed;
  // Check that results are there before reading them, then check the options list inside, which is
  // optional too.
  Box<GamePollResults> results;
  std::optional<ResultsVisibility> results_visibility;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// The name "options" occurs in two tables with different element types: definitions in the poll,
// vote counts in the results.
QUORVEL_RECORD(PollOptionDefinition, QUORVEL_FIELD("key", key), QUORVEL_FIELD("label", label))
QUORVEL_RECORD(PollOptionVotes, QUORVEL_FIELD("key", key), QUORVEL_FIELD("label", label),
               QUORVEL_FIELD("votes", votes))
QUORVEL_RECORD(GamePollResults, QUORVEL_FIELD("participants", participants),
               QUORVEL_FIELD("options", options))
QUORVEL_RECORD(GamePollResponse, QUORVEL_FIELD("key", key), QUORVEL_FIELD("question", question),
               QUORVEL_FIELD("description", description), QUORVEL_FIELD("kind", kind),
               QUORVEL_FIELD("options", options), QUORVEL_FIELD("allowComment", allow_comment),
               QUORVEL_FIELD("opensAt", opens_at), QUORVEL_FIELD("closesAt", closes_at),
               QUORVEL_FIELD("open", open), QUORVEL_FIELD("trigger", trigger),
               QUORVEL_FIELD("answered", answered), QUORVEL_FIELD("dismissed", dismissed),
               QUORVEL_FIELD("results", results), QUORVEL_FIELD("resultsVisibility", results_visibility))

}  // namespace quorvel::api

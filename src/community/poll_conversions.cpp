/*
 * Turns a server poll into its UI record, or into the message for the first part found missing.
 * The work runs in stages: head fields, answer options, the open flag, result rows, then the
 * results setting, and a failure at one stage returns before the next begins. The required-field
 * tables are split to match those stages, so merging them would change which message wins. Nested
 * options and rows go through their own conversions, and their errors are passed up as they are.
 */
#include "community/poll_conversions.hpp"

#include "community/datetime.hpp"

namespace quorvel::community {
namespace {

using namespace api::records;

// One prefix for the poll and its nested records, so an option without a label reads "Poll
// response is missing an answer label", with no hint of which option it was.
constexpr std::string_view kPollMissing = "Poll response is missing ";

// Answer options and result rows share their phrases.
constexpr RequiredField<PollOptionDefinition> kOptionRequired[] = {
    required<&PollOptionDefinition::key>("an answer key"),
    required<&PollOptionDefinition::label>("an answer label"),
};
// votes is left out on purpose of the check: a row without it counts as 0 and does not fail.
constexpr RequiredField<PollOptionVotes> kVotesRequired[] = {
    required<&PollOptionVotes::key>("an answer key"),
    required<&PollOptionVotes::label>("an answer label"),
};
// Checked in three steps around the options and the results (see the conversion).
constexpr RequiredField<GamePollResponse> kHeadRequired[] = {
    required<&GamePollResponse::key>("its key"),
    required<&GamePollResponse::question>("its question"),
    required<&GamePollResponse::kind>("its kind"),
    required<&GamePollResponse::options>("its answers"),
};
// Apart from the head table because the options are converted between the two checks.
constexpr RequiredField<GamePollResponse> kOpenRequired[] = {
    required<&GamePollResponse::open>("whether it is open"),
};
constexpr RequiredField<GamePollResponse> kVisibilityRequired[] = {
    required<&GamePollResponse::results_visibility>("its results setting"),
};

// Takes the results by reference and may empty them, so the caller must not read the rows from the
// response afterwards. A missing participants count becomes 0.
Converted<GamePollResultsView> results_view(GamePollResults& results) {
  // The lambda picks the overload by its parameter type; the bare name poll_option_from_response
  // would be ambiguous as an argument.
  auto rows = collect_converted(taken_list(results.options), [](PollOptionVotes row) {
    return poll_option_from_response(std::move(row));
  });
  if (!rows) return std::unexpected(std::move(rows.error()));
  return GamePollResultsView{.participants = taken_or(results.participants, int64_t{0}),
                             .options = std::move(*rows)};
}

}  // namespace

Converted<PollOptionDefinitionView> poll_option_from_response(PollOptionDefinition r) {
  if (auto missing = first_missing(r, kPollMissing, kOptionRequired)) return std::unexpected(*missing);
  return PollOptionDefinitionView{.key = std::move(*r.key), .label = std::move(*r.label)};
}

Converted<PollOptionVotesView> poll_option_from_response(PollOptionVotes r) {
  if (auto missing = first_missing(r, kPollMissing, kVotesRequired)) return std::unexpected(*missing);
  return PollOptionVotesView{
      .key = std::move(*r.key), .label = std::move(*r.label), .votes = taken_or(r.votes, int32_t{0})};
}

// Broken answer options are reported before a missing `open`, broken result rows before a
// missing `resultsVisibility`.
Converted<GamePollView> game_poll_from_response(GamePollResponse r) {
  // Must come before the options are touched, since the next statement dereferences r.options.
  if (auto missing = first_missing(r, kPollMissing, kHeadRequired)) return std::unexpected(*missing);
  // Moves the list out but leaves the optional itself filled. The later checks do not ask for
  // options again.
  auto options = collect_converted(std::move(*r.options), [](PollOptionDefinition option) {
    return poll_option_from_response(std::move(option));
  });
  if (!options) return std::unexpected(std::move(options.error()));
  if (auto missing = first_missing(r, kPollMissing, kOpenRequired)) return std::unexpected(*missing);
  // Stays empty when the server sent no results, which is not an error; resultsVisibility is still
  // required in that case.
  std::optional<GamePollResultsView> results;
  if (r.results.has_value()) {
    auto converted = results_view(*r.results);
    if (!converted) return std::unexpected(std::move(converted.error()));
    results = std::move(*converted);
  }
  if (auto missing = first_missing(r, kPollMissing, kVisibilityRequired)) return std::unexpected(*missing);
  // The four dereferenced head parts, open and results_visibility have all passed a check by now.
  // Everything else is optional or has a fallback, such as false for answered.
  return GamePollView{.key = std::move(*r.key),
                      .question = std::move(*r.question),
                      .description = taken(r.description),
                      .kind = *r.kind,
                      .options = std::move(*options),
                      .allow_comment = taken_or(r.allow_comment, false),
                      .opens_at = optional_rfc3339(r.opens_at),
                      .closes_at = optional_rfc3339(r.closes_at),
                      .open = *r.open,
                      .trigger = taken(r.trigger),
                      .answered = taken_or(r.answered, false),
                      .dismissed = taken_or(r.dismissed, false),
                      .results = std::move(results),
                      .results_visibility = *r.results_visibility};
}

}  // namespace quorvel::community

// The forum with the player's token: threads, replies, votes and reports.
#include "api/operations/community_forum.hpp"
#include "api/rest/bodies.hpp"
#include "api/text.hpp"
#include "community/commands.hpp"
#include "community/forum_conversions.hpp"

namespace quorvel::community {

namespace ops = api::operations;
using api::Configuration;
using api::rest::forum_error_text;

// The parameters are taken by value and so live in the coroutine frame. The lambda may capture
// them by reference because the frame lasts until run_command has been awaited. state is a plain
// reference and must outlive the command. The other commands here are built the same way.
Command api_get_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id, int32_t page) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) {
        return ops::get_community_thread(std::move(config), game_slug, thread_id, page);
      },
      forum_thread_from_response);
}

// An answer without a username becomes an error in forum_me_from_response.
Command api_get_forum_me(app::AppState& state, std::string game_slug) {
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) { return ops::get_forum_me(std::move(config), game_slug); },
      forum_me_from_response);
}

Command api_create_forum_thread(app::AppState& state, std::string game_slug, std::string category,
                                std::string title, std::string body) {
  // The three texts are moved into the request before the lambda is made and must not be read
  // afterwards; game_slug is still whole for the lambda.
  api::rest::CreateThreadRequest request{
      .category = std::move(category), .title = std::move(title), .body = std::move(body)};
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) {
        // request is moved out through the reference capture, so this lambda can deliver the body
        // once; a second call would pass on moved-from texts.
        return ops::create_forum_thread(std::move(config), game_slug, std::move(request));
      },
      forum_thread_detail_from_response);
}

// Uses the same conversion as creation, so the resulting view is built from the server's answer
// and not from the texts that were sent.
Command api_update_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id,
                                std::string title, std::string body) {
  // The whole title and text every time, even when only one of them changed.
  api::rest::UpdateThreadRequest request{.title = std::move(title), .body = std::move(body)};
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) {
        return ops::update_forum_thread(std::move(config), game_slug, thread_id, std::move(request));
      },
      forum_thread_detail_from_response);
}

// No conversion is passed, because nothing in the answer is turned into a UI record.
Command api_delete_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id) {
  co_return co_await run_command(state, ConfigKind::Bearer, forum_error_text, [&](Configuration config) {
    return ops::delete_forum_thread(std::move(config), game_slug, thread_id);
  });
}

// The result is the one reply, not the thread: a thread view already held keeps its old
// reply_count and replies.
Command api_reply_to_forum_thread(app::AppState& state, std::string game_slug, int64_t thread_id,
                                  std::string body) {
  api::rest::BodyRequest request{.body = std::move(body)};
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) {
        return ops::reply_to_forum_thread(std::move(config), game_slug, thread_id, std::move(request));
      },
      forum_reply_from_response);
}

// A reply is addressed by its thread and its own id, so both go out. The text travels in the same
// BodyRequest as a new reply.
Command api_update_forum_reply(app::AppState& state, std::string game_slug, int64_t thread_id,
                               int64_t reply_id, std::string body) {
  api::rest::BodyRequest request{.body = std::move(body)};
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) {
        return ops::update_forum_reply(std::move(config), game_slug, thread_id, reply_id, std::move(request));
      },
      forum_reply_from_response);
}

Command api_delete_forum_reply(app::AppState& state, std::string game_slug, int64_t thread_id,
                               int64_t reply_id) {
  co_return co_await run_command(state, ConfigKind::Bearer, forum_error_text, [&](Configuration config) {
    return ops::delete_forum_reply(std::move(config), game_slug, thread_id, reply_id);
  });
}

Command api_vote_on_idea(app::AppState& state, std::string game_slug, int64_t thread_id, bool voted) {
  // voted is captured by value and stands in when the answer has no flag: withdrawing, with an
  // answer of vote_count 4 and no voted, gives 4 and false.
  auto to_view = [voted](api::records::VoteResponse answer) {
    return vote_from_response(std::move(answer), voted);
  };
  // The flag picks the operation, so the caller names the state it wants; this is not a toggle.
  if (voted) {
    co_return co_await run_command(
        state, ConfigKind::Bearer, forum_error_text,
        [&](Configuration config) { return ops::vote_for_idea(std::move(config), game_slug, thread_id); },
        to_view);
  }
  co_return co_await run_command(
      state, ConfigKind::Bearer, forum_error_text,
      [&](Configuration config) { return ops::withdraw_vote(std::move(config), game_slug, thread_id); },
      to_view);
}

Command api_report_forum_post(app::AppState& state, std::string game_slug, std::optional<int64_t> thread_id,
                              std::optional<int64_t> reply_id, api::records::Reason reason,
                              std::optional<std::string> comment) {
  // A key is either left out or carries a value; this command never sends null.
  api::rest::ReportRequest request;
  // The two ids are filled independently: thread 7 without a reply sets thread_id alone, and when
  // both are given both are set.
  if (thread_id) request.thread_id = *thread_id;
  if (reply_id) request.reply_id = *reply_id;
  request.reason = reason;
  // A comment of nothing but whitespace counts as no comment, so its key is left out.
  if (auto kept = meaningful_comment(std::move(comment))) request.comment = std::move(*kept);
  co_return co_await run_command(state, ConfigKind::Bearer, forum_error_text, [&](Configuration config) {
    return ops::report_forum_post(std::move(config), game_slug, std::move(request));
  });
}

// Trimming serves only as a test: two spaces give none, while " spam " comes back with its spaces,
// since the untrimmed text is returned.
std::optional<std::string> meaningful_comment(std::optional<std::string> comment) {
  // The test for an absent comment must come first, because the second half dereferences it.
  if (!comment || api::trim_unicode_whitespace(*comment).empty()) return std::nullopt;
  return comment;
}

}  // namespace quorvel::community

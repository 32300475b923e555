/*
 * Turns each forum action of a game (reading, posting, editing, deleting, voting, reporting) into
 * one REST call. A constant per call fixes the method, path template, authorisation, error type
 * and answer type; the matching function supplies path arguments, query and body and hands them to
 * the shared executor. The functions are not coroutines themselves: they return the executor's
 * awaitable, and the outcome reaches whoever awaits it. Calls share nothing here but these
 * constants, and each takes its own configuration.
 */
#include "api/operations/community_forum.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

// The two template arguments are the error type and the answer type. They must agree with the
// `Call` type of the function using the constant, where `NoAnswer` corresponds to `void`. At
// namespace scope the constants live as long as the program, so an awaitable may refer to one
// while its request runs.
constexpr rest::Operation<rest::GetForumMeError, ForumMeResponse> kGetForumMe{
    "GET", "/api/community/games/{gameSlug}/forum/me", rest::Auth::Bearer};
constexpr rest::Operation<rest::GetCommunityThreadError, ForumThreadResponse> kGetCommunityThread{
    "GET", "/api/community/games/{gameSlug}/forum/threads/{threadId}", rest::Auth::Bearer};
constexpr rest::Operation<rest::CreateForumThreadError, ForumThreadDetailResponse> kCreateForumThread{
    "POST", "/api/community/games/{gameSlug}/forum/threads", rest::Auth::Bearer};
// Reading, updating and deleting a thread share this path; only the method tells them apart.
constexpr rest::Operation<rest::UpdateForumThreadError, ForumThreadDetailResponse> kUpdateForumThread{
    "PATCH", "/api/community/games/{gameSlug}/forum/threads/{threadId}", rest::Auth::Bearer};
constexpr rest::Operation<rest::DeleteForumThreadError, rest::NoAnswer> kDeleteForumThread{
    "DELETE", "/api/community/games/{gameSlug}/forum/threads/{threadId}", rest::Auth::Bearer};
constexpr rest::Operation<rest::ReplyToForumThreadError, ForumReplyResponse> kReplyToForumThread{
    "POST", "/api/community/games/{gameSlug}/forum/threads/{threadId}/replies", rest::Auth::Bearer};
constexpr rest::Operation<rest::UpdateForumReplyError, ForumReplyResponse> kUpdateForumReply{
    "PATCH", "/api/community/games/{gameSlug}/forum/threads/{threadId}/replies/{replyId}",
    rest::Auth::Bearer};
// A reply is addressed beneath its thread, so both ids are needed, not the reply's alone.
constexpr rest::Operation<rest::DeleteForumReplyError, rest::NoAnswer> kDeleteForumReply{
    "DELETE", "/api/community/games/{gameSlug}/forum/threads/{threadId}/replies/{replyId}",
    rest::Auth::Bearer};
// Voting and withdrawing use one path and both answer with a `VoteResponse`. HTTP defines PUT as
// idempotent, which suits a vote that is either there or not.
constexpr rest::Operation<rest::VoteForIdeaError, VoteResponse> kVoteForIdea{
    "PUT", "/api/community/games/{gameSlug}/forum/threads/{threadId}/vote", rest::Auth::Bearer};
constexpr rest::Operation<rest::WithdrawVoteError, VoteResponse> kWithdrawVote{
    "DELETE", "/api/community/games/{gameSlug}/forum/threads/{threadId}/vote", rest::Auth::Bearer};
constexpr rest::Operation<rest::ReportForumPostError, rest::NoAnswer> kReportForumPost{
    "POST", "/api/community/games/{gameSlug}/forum/reports", rest::Auth::Bearer};

}  // namespace

Call<ForumMeResponse, rest::GetForumMeError> get_forum_me(Configuration config, std::string game_slug) {
  // The arguments are evaluated during this call, but the parameters are gone once it returns.
  // Whatever the awaitable still needs must therefore be moved or copied into it, not refer to
  // `game_slug`.
  return rest::execute(kGetForumMe, std::move(config), {rest::encode_path_segment(game_slug)});
}

Call<ForumThreadResponse, rest::GetCommunityThreadError> get_community_thread(Configuration config,
                                                                              std::string game_slug,
                                                                              int64_t thread_id,
                                                                              std::optional<int32_t> page) {
  // The path list carries no names, so its order must follow the placeholders: slug first, then
  // thread id. Swapping them would still compile.
  return rest::execute(kGetCommunityThread, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)},
                       rest::QueryPairs().add("page", page));
}

Call<ForumThreadDetailResponse, rest::CreateForumThreadError> create_forum_thread(
    Configuration config, std::string game_slug, CreateThreadRequest request) {
  // The empty braces hold the query's place, because the body is the argument after it. The writer
  // passed with the request must be the one for its type.
  return rest::execute(kCreateForumThread, std::move(config), {rest::encode_path_segment(game_slug)}, {},
                       rest::json_body(request, rest::write_create_thread_request));
}

Call<ForumThreadDetailResponse, rest::UpdateForumThreadError> update_forum_thread(
    Configuration config, std::string game_slug, int64_t thread_id, UpdateThreadRequest request) {
  return rest::execute(kUpdateForumThread, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)}, {},
                       rest::json_body(request, rest::write_update_thread_request));
}

Call<void, rest::DeleteForumThreadError> delete_forum_thread(Configuration config, std::string game_slug,
                                                             int64_t thread_id) {
  return rest::execute(kDeleteForumThread, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)});
}

Call<ForumReplyResponse, rest::ReplyToForumThreadError> reply_to_forum_thread(Configuration config,
                                                                              std::string game_slug,
                                                                              int64_t thread_id,
                                                                              BodyRequest request) {
  return rest::execute(kReplyToForumThread, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)}, {},
                       rest::json_body(request, rest::write_body_request));
}

Call<ForumReplyResponse, rest::UpdateForumReplyError> update_forum_reply(Configuration config,
                                                                         std::string game_slug,
                                                                         int64_t thread_id, int64_t reply_id,
                                                                         BodyRequest request) {
  // Three placeholders take three segments. Thread and reply id are both `int64_t`, so the
  // compiler would not notice them exchanged, and the request would name another reply.
  return rest::execute(kUpdateForumReply, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id),
                        rest::encode_path_segment(reply_id)},
                       {}, rest::json_body(request, rest::write_body_request));
}

Call<void, rest::DeleteForumReplyError> delete_forum_reply(Configuration config, std::string game_slug,
                                                           int64_t thread_id, int64_t reply_id) {
  return rest::execute(kDeleteForumReply, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id),
                        rest::encode_path_segment(reply_id)});
}

Call<VoteResponse, rest::VoteForIdeaError> vote_for_idea(Configuration config, std::string game_slug,
                                                         int64_t thread_id) {
  // No body is sent: the method and the path say everything about the vote.
  return rest::execute(kVoteForIdea, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)});
}

Call<VoteResponse, rest::WithdrawVoteError> withdraw_vote(Configuration config, std::string game_slug,
                                                          int64_t thread_id) {
  return rest::execute(kWithdrawVote, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(thread_id)});
}

Call<void, rest::ReportForumPostError> report_forum_post(Configuration config, std::string game_slug,
                                                         ReportRequest request) {
  // The path names only the game, so what is being reported has to be told by the request body.
  return rest::execute(kReportForumPost, std::move(config), {rest::encode_path_segment(game_slug)}, {},
                       rest::json_body(request, rest::write_report_request));
}

}  // namespace quorvel::api::operations

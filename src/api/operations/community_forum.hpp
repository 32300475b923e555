/*
 * Declares the forum calls for one game, named by its slug: reading threads, writing, changing and
 * deleting threads and replies, voting and reporting. Each function takes its configuration by
 * value and returns a Call that pairs the answer type with an error type of its own. Replies and
 * votes are reached through a thread id, so a caller needs to know the thread first.
 */
#pragma once
// REST operations of the group "community_forum".
#include "api/operations/call.hpp"
#include "api/records/forum.hpp"

namespace quorvel::api::operations {

Call<ForumMeResponse, rest::GetForumMeError> get_forum_me(Configuration config, std::string game_slug);
// Pass std::nullopt when the caller has no particular page in mind; that is distinct from passing
// page 0.
Call<ForumThreadResponse, rest::GetCommunityThreadError> get_community_thread(Configuration config,
                                                                              std::string game_slug,
                                                                              int64_t thread_id,
                                                                              std::optional<int32_t> page);
Call<ForumThreadDetailResponse, rest::CreateForumThreadError> create_forum_thread(
    Configuration config, std::string game_slug, CreateThreadRequest request);
Call<ForumThreadDetailResponse, rest::UpdateForumThreadError> update_forum_thread(
    Configuration config, std::string game_slug, int64_t thread_id, UpdateThreadRequest request);
Call<void, rest::DeleteForumThreadError> delete_forum_thread(Configuration config, std::string game_slug,
                                                             int64_t thread_id);
Call<ForumReplyResponse, rest::ReplyToForumThreadError> reply_to_forum_thread(Configuration config,
                                                                              std::string game_slug,
                                                                              int64_t thread_id,
                                                                              BodyRequest request);
// A reply is addressed by thread and reply together. Both ids are int64_t, so swapping them still
// compiles; the thread comes first here and in delete_forum_reply.
Call<ForumReplyResponse, rest::UpdateForumReplyError> update_forum_reply(Configuration config,
                                                                         std::string game_slug,
                                                                         int64_t thread_id, int64_t reply_id,
                                                                         BodyRequest request);
Call<void, rest::DeleteForumReplyError> delete_forum_reply(Configuration config, std::string game_slug,
                                                           int64_t thread_id, int64_t reply_id);
// Voting and withdrawing share the VoteResponse type, so one handler can take either result,
// though their error types differ.
Call<VoteResponse, rest::VoteForIdeaError> vote_for_idea(Configuration config, std::string game_slug,
                                                         int64_t thread_id);
Call<VoteResponse, rest::WithdrawVoteError> withdraw_vote(Configuration config, std::string game_slug,
                                                          int64_t thread_id);
// Takes no thread or reply id, unlike the voting calls, so the request itself has to say what is
// being reported.
Call<void, rest::ReportForumPostError> report_forum_post(Configuration config, std::string game_slug,
                                                         ReportRequest request);

}  // namespace quorvel::api::operations

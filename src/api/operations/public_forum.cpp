/*
 * Fetches a game's forum overview and the thread pages of one category. Both are GET requests with
 * public authentication, and the category route continues the overview route.
 */
#include "api/operations/public_forum.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::GetForumError, ForumOverviewResponse> kGetForum{
    "GET", "/api/public/games/{gameSlug}/forum", rest::Auth::Public};
constexpr rest::Operation<rest::GetForumCategoryError, ForumThreadPageResponse> kGetForumCategory{
    "GET", "/api/public/games/{gameSlug}/forum/categories/{category}", rest::Auth::Public};

}  // namespace

Call<ForumOverviewResponse, rest::GetForumError> get_forum(Configuration config, std::string game_slug) {
  return rest::execute(kGetForum, std::move(config), {rest::encode_path_segment(game_slug)});
}

Call<ForumThreadPageResponse, rest::GetForumCategoryError> get_forum_category(
    Configuration config, std::string game_slug, std::string category, std::optional<std::string> sort,
    std::optional<int32_t> page, std::optional<int32_t> size) {
  // The category is a path value, whereas sort, page and size go into the query. For game "abc"
  // and category "ideas" the route is meant as /api/public/games/abc/forum/categories/ideas.
  return rest::execute(kGetForumCategory, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(category)},
                       rest::QueryPairs().add("sort", sort).add("page", page).add("size", size));
}

}  // namespace quorvel::api::operations

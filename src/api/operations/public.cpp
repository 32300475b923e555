/*
 * Fetches a game's roadmap, its news pages and single news posts. These requests use Auth::Public
 * where the user-specific groups use Auth::Bearer, and they name the game by slug rather than by
 * numeric id.
 */
#include "api/operations/public.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::GetRoadmapError, RoadmapResponse> kGetRoadmap{
    "GET", "/api/public/games/{gameSlug}/roadmap", rest::Auth::Public};
// The single-post route below extends this one by a further segment, so a change to the shared
// part has to be made in both.
constexpr rest::Operation<rest::GetGameNewsError, NewsPageResponse> kGetGameNews{
    "GET", "/api/public/games/{gameSlug}/news", rest::Auth::Public};
constexpr rest::Operation<rest::GetNewsPostError, NewsPostResponse> kGetNewsPost{
    "GET", "/api/public/games/{gameSlug}/news/{postSlug}", rest::Auth::Public};

}  // namespace

Call<RoadmapResponse, rest::GetRoadmapError> get_roadmap(Configuration config, std::string game_slug) {
  return rest::execute(kGetRoadmap, std::move(config), {rest::encode_path_segment(game_slug)});
}

Call<NewsPageResponse, rest::GetGameNewsError> get_game_news(Configuration config, std::string game_slug,
                                                             std::optional<int32_t> page,
                                                             std::optional<int32_t> size) {
  // Page and size are optional here, unlike in list_notifications; unset values are passed to add
  // as they are.
  return rest::execute(kGetGameNews, std::move(config), {rest::encode_path_segment(game_slug)},
                       rest::QueryPairs().add("page", page).add("size", size));
}

Call<NewsPostResponse, rest::GetNewsPostError> get_news_post(Configuration config, std::string game_slug,
                                                             std::string post_slug) {
  // Game slug before post slug, as in the route. Both are strings, so the compiler would not
  // notice a swap.
  return rest::execute(kGetNewsPost, std::move(config),
                       {rest::encode_path_segment(game_slug), rest::encode_path_segment(post_slug)});
}

}  // namespace quorvel::api::operations

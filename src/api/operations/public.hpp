/*
 * Declares the calls for a game's roadmap and news, which are made with public authentication.
 */
#pragma once
// REST operations of the group "public".
#include "api/operations/call.hpp"
#include "api/records/news.hpp"
#include "api/records/roadmap.hpp"

namespace quorvel::api::operations {

Call<RoadmapResponse, rest::GetRoadmapError> get_roadmap(Configuration config, std::string game_slug);
// Page and size can be left unset separately, so a caller may choose a page without choosing its
// size.
Call<NewsPageResponse, rest::GetGameNewsError> get_game_news(Configuration config, std::string game_slug,
                                                             std::optional<int32_t> page,
                                                             std::optional<int32_t> size);
Call<NewsPostResponse, rest::GetNewsPostError> get_news_post(Configuration config, std::string game_slug,
                                                             std::string post_slug);

}  // namespace quorvel::api::operations

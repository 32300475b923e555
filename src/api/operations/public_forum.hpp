/*
 * Declares the public calls for a game's forum overview and its category pages.
 */
#pragma once
// REST operations of the group "public_forum".
#include "api/operations/call.hpp"
#include "api/records/forum.hpp"

namespace quorvel::api::operations {

Call<ForumOverviewResponse, rest::GetForumError> get_forum(Configuration config, std::string game_slug);
// The sort order is free text here, not an enum, so no spelling is checked at compile time.
Call<ForumThreadPageResponse, rest::GetForumCategoryError> get_forum_category(
    Configuration config, std::string game_slug, std::string category, std::optional<std::string> sort,
    std::optional<int32_t> page, std::optional<int32_t> size);

}  // namespace quorvel::api::operations

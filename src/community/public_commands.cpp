// News, news posts, roadmap and the forum's public pages.
#include "api/operations/public.hpp"
#include "api/operations/public_forum.hpp"
#include "community/commands.hpp"
#include "community/forum_conversions.hpp"
#include "community/news_conversions.hpp"

namespace quorvel::community {

namespace ops = api::operations;
using api::Configuration;
using api::rest::public_error_text;

// The requested page and size are needed again after the request, as fallbacks for an answer
// without them, so both lambdas capture them by reference from this coroutine's frame.
Command api_get_game_news(app::AppState& state, std::string game_slug, int32_t page, int32_t size) {
  co_return co_await run_command(
      state, ConfigKind::Public, public_error_text,
      [&](Configuration config) { return ops::get_game_news(std::move(config), game_slug, page, size); },
      [&](api::records::NewsPageResponse answer) {
        return news_page_from_response(std::move(answer), page, size);
      });
}

// game_slug and post_slug are both passed to the operation; the converter needs neither, so it is
// handed over as a plain function.
Command api_get_news_post(app::AppState& state, std::string game_slug, std::string post_slug) {
  co_return co_await run_command(
      state, ConfigKind::Public, public_error_text,
      [&](Configuration config) { return ops::get_news_post(std::move(config), game_slug, post_slug); },
      news_post_from_response);
}

// The converter rejects or accepts the roadmap as a whole, so the caller gets either a full view
// or an error text, not a partial list.
Command api_get_roadmap(app::AppState& state, std::string game_slug) {
  co_return co_await run_command(
      state, ConfigKind::Public, public_error_text,
      [&](Configuration config) { return ops::get_roadmap(std::move(config), game_slug); },
      roadmap_from_response);
}

// Same shape as the roadmap command: the slug matters for the request alone, and the overview is
// built from the answer by itself.
Command api_get_forum(app::AppState& state, std::string game_slug) {
  co_return co_await run_command(
      state, ConfigKind::Public, public_error_text,
      [&](Configuration config) { return ops::get_forum(std::move(config), game_slug); },
      forum_overview_from_response);
}

// sort, page and size describe both the question and the resulting view.
Command api_get_forum_category(app::AppState& state, std::string game_slug, std::string category,
                               std::string sort, int32_t page, int32_t size) {
  co_return co_await run_command(
      state, ConfigKind::Public, public_error_text,
      [&](Configuration config) {
        // sort must not be moved into the request, because the converter below still reads it once
        // the answer has arrived.
        return ops::get_forum_category(std::move(config), game_slug, category, sort, page, size);
      },
      [&](api::records::ForumThreadPageResponse answer) {
        // Passes on the sort that was asked for along with the paging values.
        return forum_thread_page_from_response(std::move(answer), sort, page, size);
      });
}

}  // namespace quorvel::community

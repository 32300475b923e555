/*
 * Answers GET /api/games with a fixed list of two games as JSON, rebuilt from literals on each
 * request so no state is kept; the second game has null texts and a false publicPage.
 */
#include <nlohmann/json.hpp>

#include "routes.hpp"

namespace quorvel::devserver {

void add_catalogue_routes(httplib::Server& server, const Sample&) {
  server.Get("/api/games", [](const httplib::Request&, httplib::Response& res) {
    // The outer list is made an array explicitly, while each inner list of string-keyed pairs
    // becomes an object.
    nlohmann::json games = nlohmann::json::array({
        {{"id", 1},
         {"name", "Sternenfall"},
         {"slug", "sternenfall"},
         {"cover", nullptr},
         {"tagline", "Ein kleines Weltraumabenteuer"},
         {"description", "Fliege durch ein Asteroidenfeld."},
         {"publicPage", true}},
        {{"id", 2},
         {"name", "Moorland"},
         {"slug", "moorland"},
         {"cover", nullptr},
         {"tagline", nullptr},
         {"description", nullptr},
         {"publicPage", false}},
    });
    res.set_content(games.dump(), "application/json");
  });
}

}  // namespace quorvel::devserver

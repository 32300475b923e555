#pragma once
#include <httplib.h>

#include <string>

namespace quorvel::devserver {

// Every group of sample routes registers itself here; main() calls them all.
struct Sample {
  std::string base_url;     // http://127.0.0.1:PORT, known once the port is bound
  std::string updates_dir;  // --updates: the release feed's folder, or empty
};

void add_catalogue_routes(httplib::Server& server, const Sample& sample);
void add_games_routes(httplib::Server& server, const Sample& sample);
void add_oauth_routes(httplib::Server& server, const Sample& sample);
void add_community_routes(httplib::Server& server, const Sample& sample);
void add_news_routes(httplib::Server& server, const Sample& sample);
void add_launch_routes(httplib::Server& server, const Sample& sample);
void add_update_routes(httplib::Server& server, const Sample& sample);
// Control routes that hold an answer back until a test releases it (hold_routes.cpp).
void add_hold_routes(httplib::Server& server, const Sample& sample);

}  // namespace quorvel::devserver

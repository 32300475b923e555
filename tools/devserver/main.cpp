// quorvel-devserver [--port N] [--updates DIR]: serves the sample REST API on 127.0.0.1
// (and, with --updates, the self-updater's feed from DIR) and prints the URL it serves on
// as its first line.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "replies.hpp"
#include "routes.hpp"

// Exit codes: 2 for bad arguments, 1 when binding or listening fails, 0 after a normal end.
int main(int argc, char** argv) {
  int port = 0;
  std::string updates_dir;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // An option given last without its value fails this test and ends in the usage message.
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--updates" && i + 1 < argc) {
      updates_dir = argv[++i];
    } else {
      std::cerr << "usage: quorvel-devserver [--port N] [--updates DIR]\n";
      return 2;
    }
  }
  httplib::Server server;
  // Port 0, the default, lets the system choose a free port; bound then holds the real number.
  int bound = port == 0 ? server.bind_to_any_port("127.0.0.1") : port;
  if (port != 0 && !server.bind_to_port("127.0.0.1", port)) bound = -1;
  if (bound <= 0) {
    std::cerr << "quorvel-devserver: cannot bind 127.0.0.1:" << port << "\n";
    return 1;
  }
  // Built only after binding, because the URL needs the final port. The update routes keep a
  // reference to it, so it must live until listening ends.
  quorvel::devserver::Sample sample{"http://127.0.0.1:" + std::to_string(bound), updates_dir};
  quorvel::devserver::add_catalogue_routes(server, sample);
  quorvel::devserver::add_games_routes(server, sample);
  quorvel::devserver::add_oauth_routes(server, sample);
  quorvel::devserver::add_community_routes(server, sample);
  quorvel::devserver::add_news_routes(server, sample);
  quorvel::devserver::add_launch_routes(server, sample);
  quorvel::devserver::add_update_routes(server, sample);
  quorvel::devserver::add_hold_routes(server, sample);
  server.set_logger([](const httplib::Request& req, const httplib::Response& res) {
    quorvel::devserver::log_line(req.method + " " + req.target + " -> " + std::to_string(res.status));
  });
  // endl flushes, so a waiting parent process gets the URL before the next call blocks.
  std::cout << sample.base_url << std::endl;
  return server.listen_after_bind() ? 0 : 1;
}

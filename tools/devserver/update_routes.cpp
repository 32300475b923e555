// The self-updater's release feed and its packages, from a folder given with --updates:
// GET /downloads/latest.json serves the folder's latest.json with every "${BASE_URL}"
// replaced by this server's address; GET /downloads/<name> serves the folder's files.
// Read on every request, so a test can change the release between two checks.
#include <fstream>
#include <sstream>

#include "routes.hpp"

namespace quorvel::devserver {

namespace {

bool read_whole(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  out = text.str();
  return true;
}

}  // namespace

void add_update_routes(httplib::Server& server, const Sample& sample) {
  if (sample.updates_dir.empty()) return;
  server.Get("/downloads/latest.json", [&sample](const httplib::Request&, httplib::Response& res) {
    std::string feed;
    if (!read_whole(sample.updates_dir + "/latest.json", feed)) {
      res.status = 404;
      return;
    }
    const std::string placeholder = "${BASE_URL}";
    for (size_t at = feed.find(placeholder); at != std::string::npos; at = feed.find(placeholder, at)) {
      feed.replace(at, placeholder.size(), sample.base_url);
      at += sample.base_url.size();
    }
    res.set_content(feed, "application/json");
  });
  // Plain names only: nothing outside the folder is ever served.
  server.Get(R"(/downloads/([A-Za-z0-9][A-Za-z0-9._-]*))",
             [&sample](const httplib::Request& req, httplib::Response& res) {
               std::string body;
               if (!read_whole(sample.updates_dir + "/" + req.matches[1].str(), body)) {
                 res.status = 404;
                 return;
               }
               res.set_content(body, "application/octet-stream");
             });
}

}  // namespace quorvel::devserver

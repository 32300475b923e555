// Launch authorisation, play sessions and the playtime they add up to, so the launcher can
// start a sample game (a small shell script) against the development server and see its
// session opened, kept alive and closed.
#include <openssl/rand.h>

#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replies.hpp"
#include "routes.hpp"

namespace quorvel::devserver {

namespace {

using Clock = std::chrono::system_clock;

// The sample versions as the version routes list them: what the authorisation hands out.
struct LaunchableVersion {
  // The start route looks a version up by this number, so it must be unique in the list.
  int64_t id;
  int64_t game_id;
  std::string game_slug;
  std::string game_name;
  // Joined to game_slug with a hyphen, this forms the slug that the authorise route matches:
  // "moorland" and "0.9.0" give "moorland-0.9.0".
  std::string name;
  std::string channel;
};

// Built once on first use and constant afterwards, so handlers on several threads can read it
// without a lock and keep pointers into it.
const std::vector<LaunchableVersion>& launchable_versions() {
  static const std::vector<LaunchableVersion> versions = {
      {11, 1, "sternenfall", "Sternenfall", "1.0.0", "live"},
      {12, 1, "sternenfall", "Sternenfall", "1.1.0", "live"},
      {13, 1, "sternenfall", "Sternenfall", "1.2.0-beta", "beta"},
      {21, 2, "moorland", "Moorland", "0.9.0", "live"},
  };
  return versions;
}

struct Session {
  int64_t game_id;
  Clock::time_point started;
  Clock::time_point last_seen;
  // Cleared by the stop route. The entry stays in the map, but a closed session is answered like
  // an unknown one.
  bool open = true;
};

// The mutex guards both the counter and the map. Ids start at 1 and are not reused, since entries
// are never erased.
struct Sessions {
  std::mutex mutex;
  int64_t next_id = 1;
  std::map<int64_t, Session> by_id;
};

// The fixed "+00:00" is right only because the time is broken down as UTC. The text has whole
// seconds and 25 characters, which leaves room in the buffer for the terminator.
std::string rfc3339(Clock::time_point at) {
  const std::time_t t = Clock::to_time_t(at);
  std::tm utc{};
  // gmtime_r fills the caller's struct; plain gmtime would share one buffer between the server's
  // threads.
  gmtime_r(&t, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S+00:00", &utc);
  return text;
}

// Fractions are cut off, not rounded: 59.9 seconds count as 59.
int32_t seconds_between(Clock::time_point from, Clock::time_point to) {
  return static_cast<int32_t>(std::chrono::duration_cast<std::chrono::seconds>(to - from).count());
}

// Each byte becomes two hex digits, high half first (0xa7 gives "a7"), so 24 bytes make a ticket
// of 48 characters. If RAND_bytes fails, the result is empty.
std::string random_ticket() {
  unsigned char bytes[24];
  if (RAND_bytes(bytes, sizeof bytes) != 1) return {};
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    out += hex[b >> 4];
    out += hex[b & 0x0f];
  }
  return out;
}

// The sign-in routes hold the tokens; here any bearer token passes.
bool has_bearer(const httplib::Request& req) {
  return req.get_header_value("Authorization").starts_with("Bearer ");
}

}  // namespace

void add_launch_routes(httplib::Server& server, const Sample&) {
  // The handlers outlive this function, so each captures a copy of the shared pointer and they all
  // work on the same sessions.
  auto sessions = std::make_shared<Sessions>();

  server.Get(R"(/api/games/versions/([^/]+)/authorize)",
             [](const httplib::Request& req, httplib::Response& res) {
               if (!has_bearer(req)) return send_json(res, {{"error", "Unauthorized"}}, 401);
               const std::string slug = req.matches[1];
               for (const auto& v : launchable_versions()) {
                 if (v.game_slug + "-" + v.name != slug) continue;
                 return send_json(res, {{"username", "Testspieler"},
                                        {"version",
                                         {{"id", v.id},
                                          {"gameId", v.game_id},
                                          {"gameSlug", v.game_slug},
                                          {"name", v.name},
                                          {"slug", slug},
                                          {"storagePath", "versions/" + slug},
                                          {"launchExecutable", "bin/" + v.game_slug + ".sh"},
                                          {"channel", v.channel}}}});
               }
               send_json(res, {{"error", "Version not found"}}, 404);
             });

  server.Post("/api/playtime/start", [sessions](const httplib::Request& req, httplib::Response& res) {
    if (!has_bearer(req)) return send_json(res, {{"error", "Unauthorized"}}, 401);
    // With exceptions switched off, malformed JSON yields a discarded value, which the is_object
    // test below turns into a 400.
    const auto body = nlohmann::json::parse(req.body, nullptr, false);
    // The order matters: the key must be known to exist before the const body is indexed. A number
    // sent as text, such as "11", is refused too.
    if (!body.is_object() || !body.contains("gameVersionId") || !body["gameVersionId"].is_number_integer()) {
      return send_json(res, {{"error", "gameVersionId is required"}}, 400);
    }
    const int64_t version_id = body["gameVersionId"].get<int64_t>();
    const LaunchableVersion* version = nullptr;
    for (const auto& v : launchable_versions()) {
      if (v.id == version_id) version = &v;
    }
    if (version == nullptr) return send_json(res, {{"error", "Version not found"}}, 400);
    const auto now = Clock::now();
    std::lock_guard lock(sessions->mutex);
    const int64_t id = sessions->next_id++;
    sessions->by_id[id] = Session{version->game_id, now, now};
    send_json(res, {{"sessionId", id}, {"startTime", rfc3339(now)}, {"gameTicket", random_ticket()}});
  });

  // Heartbeat and stop answer alike; the stop also closes the session.
  auto session_route = [sessions](bool closes) {
    return [sessions, closes](const httplib::Request& req, httplib::Response& res) {
      if (!has_bearer(req)) return send_json(res, {{"error", "Unauthorized"}}, 401);
      // The route patterns allow 1 to 18 digits, so the value always fits and stoll cannot throw.
      const int64_t id = std::stoll(req.matches[1]);
      const auto now = Clock::now();
      // Held from the lookup to the reply, so of two simultaneous stops one closes the session and
      // the other gets the 404.
      std::lock_guard lock(sessions->mutex);
      auto it = sessions->by_id.find(id);
      if (it == sessions->by_id.end() || !it->second.open) {
        return send_json(res, {{"error", "Session not found"}}, 404);
      }
      it->second.last_seen = now;
      if (closes) it->second.open = false;
      send_json(res, {{"sessionId", id},
                      {closes ? "endTime" : "timestamp", rfc3339(now)},
                      {"durationInSeconds", seconds_between(it->second.started, now)}});
    };
  };
  server.Post(R"(/api/playtime/heartbeat/(\d{1,18}))", session_route(false));
  server.Post(R"(/api/playtime/stop/(\d{1,18}))", session_route(true));
  // The player's playtime is answered with the account routes, which know the real tokens.
}

}  // namespace quorvel::devserver

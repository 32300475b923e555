// Control routes for tests that need an answer of the sample API to arrive late: a test holds
// the next request that matches, lets the player move on, then releases it.
//
//   POST /dev/holds {"request": REGEX, "when": "before" | "after"}  ->  201 {"id": N}
//     REGEX (ECMAScript) is matched against the whole "METHOD TARGET" of each later request;
//     the first match is held. "before" (the default) holds it before it is handled, "after"
//     once its answer has been made, so that what changes meanwhile is not in that answer.
//   GET /dev/holds/N  ->  {"caught": bool, "released": bool}
//   POST /dev/holds/N/release [{"status": S, "message": M}]  ->  204
//     The held request goes on; with a status it is answered with that refusal instead
//     (before being handled, when held "before").
// A held request waits at most a minute, then goes on as if released, so no test can leave the
// server hanging.
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "replies.hpp"
#include "routes.hpp"

namespace quorvel::devserver {
namespace {

using nlohmann::json;

constexpr auto kLongestHold = std::chrono::minutes(1);
constexpr const char* kControlPath = "/dev/holds";

struct Hold {
  std::regex pattern;
  bool after = false;
  bool caught = false;
  bool released = false;
  int status = 0;  // a refusal to answer with, or 0
  std::string message;
};

struct Holds {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<int, Hold> holds;  // by id; entries stay where they are while others are added
  int next_id = 1;

  // Catches `req` for the first waiting hold of its kind that matches, waits for its release
  // and tells whether to answer with a refusal instead: its status, or 0.
  int wait_if_held(const httplib::Request& req, bool after, std::string& message) {
    if (req.path.rfind(kControlPath, 0) == 0) return 0;
    const std::string line = req.method + " " + req.target;
    std::unique_lock lock(mutex);
    for (auto& [id, hold] : holds) {
      if (hold.caught || hold.after != after || !std::regex_match(line, hold.pattern)) continue;
      hold.caught = true;
      log_line("hold " + std::to_string(id) + " caught " + line);
      if (!changed.wait_for(lock, kLongestHold, [&hold] { return hold.released; })) {
        log_line("hold " + std::to_string(id) + " timed out");
      }
      message = hold.message;
      return hold.status;
    }
    return 0;
  }
};

Hold* find_hold(Holds& h, const std::string& id) {
  auto it = h.holds.find(std::stoi(id));
  return it == h.holds.end() ? nullptr : &it->second;
}

}  // namespace

void add_hold_routes(httplib::Server& server, const Sample&) {
  static Holds h;
  // Both run on the thread that serves the request: a request refused by a hold "before" is
  // not held again "after".
  static thread_local bool refused_before = false;
  server.set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    std::string message;
    const int status = h.wait_if_held(req, false, message);
    refused_before = status != 0;
    if (!refused_before) return httplib::Server::HandlerResponse::Unhandled;
    refuse(res, status, message);
    return httplib::Server::HandlerResponse::Handled;
  });
  server.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    if (refused_before) return;
    std::string message;
    const int status = h.wait_if_held(req, true, message);
    if (status != 0) refuse(res, status, message);
  });

  server.Post(kControlPath, [](const httplib::Request& req, httplib::Response& res) {
    const json body = json::parse(req.body, nullptr, false);
    if (!body.is_object() || !body.contains("request") || !body["request"].is_string()) {
      return refuse(res, 400, "A hold needs the request to match");
    }
    const std::string when = body.value("when", "before");
    if (when != "before" && when != "after") return refuse(res, 400, "A hold is before or after");
    Hold hold;
    try {
      hold.pattern = std::regex(body["request"].get<std::string>());
    } catch (const std::regex_error&) {
      return refuse(res, 400, "The request to match is no regular expression");
    }
    hold.after = when == "after";
    std::lock_guard lock(h.mutex);
    const int id = h.next_id++;
    h.holds.emplace(id, std::move(hold));
    send_json(res, json{{"id", id}}, 201);
  });
  server.Get(R"(/dev/holds/(\d{1,9}))", [](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(h.mutex);
    const Hold* hold = find_hold(h, req.matches[1]);
    if (!hold) return refuse(res, 404, "Hold not found");
    send_json(res, json{{"caught", hold->caught}, {"released", hold->released}});
  });
  server.Post(R"(/dev/holds/(\d{1,9})/release)", [](const httplib::Request& req, httplib::Response& res) {
    const json body = json::parse(req.body.empty() ? "{}" : req.body, nullptr, false);
    if (!body.is_object() || (body.contains("status") && !body["status"].is_number_integer()) ||
        (body.contains("message") && !body["message"].is_string())) {
      return refuse(res, 400, "A release is empty or names a status and a message");
    }
    const int status = body.value("status", 0);
    if (status != 0 && (status < 400 || status > 599))
      return refuse(res, 400, "A refusal has a failure status");
    std::lock_guard lock(h.mutex);
    Hold* hold = find_hold(h, req.matches[1]);
    if (!hold) return refuse(res, 404, "Hold not found");
    hold->released = true;
    hold->status = status;
    hold->message = body.value("message", "");
    h.changed.notify_all();
    res.status = 204;
  });
}

}  // namespace quorvel::devserver

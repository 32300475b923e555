// Sample news, roadmap and polls of the game "sternenfall" (id 1): enough news for a second
// page, a post with release notes, a roadmap with every status, and polls in every state the
// game page tells apart. Answers and dismissals are kept in memory until the server stops.
#include <cstdint>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

#include "replies.hpp"
#include "routes.hpp"

namespace quorvel::devserver {
namespace {

using nlohmann::json;

constexpr int64_t kGameId = 1;
constexpr const char* kGameSlug = "sternenfall";

// A null pointer must not reach json's string constructor, so it becomes JSON null here. The
// builders below pass their optional texts through this.
json nullable(const char* text) { return text ? json(text) : json(nullptr); }

const json kPlatforms = json::array({"windows", "linux"});

// Builds a list entry with the same keys as release_entry, so a reader finds every field in both
// kinds; what does not apply is null or an empty array. Only the summary may be a null pointer.
json post_entry(const char* slug, const char* title, const char* summary, const char* date) {
  return {{"type", "POST"},          {"slug", slug},
          {"title", title},          {"summary", nullable(summary)},
          {"versionName", nullptr},  {"platforms", json::array()},
          {"releaseNotes", nullptr}, {"date", date}};
}

// The counterpart of post_entry: a release has no slug or title, so it cannot be opened as a post.
// The notes may be null, as with 0.2.1.
json release_entry(const char* version, const char* notes, const char* date) {
  return {{"type", "RELEASE"},
          {"slug", nullptr},
          {"title", nullptr},
          {"summary", nullptr},
          {"versionName", version},
          {"platforms", kPlatforms},
          {"releaseNotes", nullable(notes)},
          {"date", date}};
}

// Newest first, as the server lists them: 13 entries, so a page of 10 leaves a second one.
json news_entries() {
  // The one post tied to a version. Its release notes stay null in the list and appear only when
  // news_post builds the full post.
  json update = post_entry("dezember-update", "Das Dezember-Update", "Neue Asteroiden, mehr Musik.",
                           "2026-12-01T10:00:00+01:00");
  update["versionName"] = "0.3.1";
  update["platforms"] = kPlatforms;
  return json::array({
      update,
      release_entry("0.3.1", "- Absturz nach dem Bosskampf behoben\n- Schnelleres Laden",
                    "2026-11-15T08:00:00Z"),
      post_entry("gamepad-vorschau", "Ein erster Blick auf die Gamepad-Steuerung",
                 "So fliegt sich das Schiff mit dem Controller.", "2026-11-08T12:00:00+01:00"),
      release_entry("0.3.0", "- Erster Bosskampf\n- [x] Neue Musik im Hangar\n- [ ] Bestenliste (folgt)",
                    "2026-11-01T09:00:00Z"),
      post_entry("herbst-fahrplan", "Unser Fahrplan für den Herbst", "Was bis Weihnachten kommt.",
                 "2026-10-20T18:30:00+02:00"),
      release_entry("0.2.2", "- Speicherstände werden nicht mehr überschrieben", "2026-10-10T09:00:00Z"),
      release_entry("0.2.1", nullptr, "2026-10-03T09:00:00Z"),
      post_entry("community-abend", "Rückblick auf den Community-Abend", nullptr,
                 "2026-09-28T21:00:00+02:00"),
      release_entry("0.2.0", "- Zweites Sonnensystem\n- Handel zwischen Stationen", "2026-09-15T09:00:00Z"),
      post_entry("soundtrack", "Hinter den Kulissen: der Soundtrack", "Wie die Musik entsteht.",
                 "2026-09-01T10:00:00+02:00"),
      release_entry("0.1.1", "- Kleinere Korrekturen", "2026-08-20T09:00:00Z"),
      post_entry("willkommen", "Willkommen bei Sternenfall", "Der Early Access beginnt.",
                 "2026-08-01T10:00:00+02:00"),
      release_entry("0.1.0", "- Die erste spielbare Fassung", "2026-08-01T09:00:00Z"),
  });
}

// Turns a list entry into the full post. The entry must be of type POST: a release has a null
// slug, and converting that to a string would throw.
json news_post(const json& entry) {
  const std::string slug = entry["slug"];
  json post = {
      {"slug", slug},
      {"title", entry["title"]},
      {"summary", entry["summary"]},
      {"body",
       "## " + entry["title"].get<std::string>() +
           "\n\nDas Team erzählt, was es Neues gibt.\n\n"
           "- [x] Erledigt\n- [ ] Noch offen\n\nMehr dazu im [Forum](https://example.invalid/forum)."},
      {"versionName", entry["versionName"]},
      {"platforms", entry["platforms"]},
      {"releaseNotes", nullptr},
      {"publishedAt", entry["date"]},
      {"updatedAt", nullptr}};
  // This post replaces the generic body and is the only one with release notes and an update time,
  // so both the filled and the null form of those fields can be fetched.
  if (slug == "dezember-update") {
    post["body"] =
        "## Was ist neu?\n\nDrei neue Asteroidenfelder und ein neuer Soundtrack.\n\n"
        "Mehr dazu im [Forum](https://example.invalid/forum).";
    post["releaseNotes"] = "- Absturz nach dem Bosskampf behoben\n- Schnelleres Laden";
    // This time has milliseconds, unlike the other sample dates here, so a client's date parser
    // meets both forms.
    post["updatedAt"] = "2026-12-02T08:30:00.250+01:00";
  }
  // The list may give a null summary, but the full post always has a string: "community-abend" is
  // null in the list and "" here.
  if (post["summary"].is_null()) post["summary"] = "";
  return post;
}

json idea(int64_t thread_id, const char* slug, const char* title, int32_t votes) {
  return {{"threadId", thread_id}, {"slug", slug}, {"title", title}, {"voteCount", votes}};
}

// Ideas and description come last with defaults, so a plain item needs only key, title and status.
// The ideas are then an empty array, not null.
json item(const char* key, const char* title, const char* status, json ideas = json::array(),
          const char* description = nullptr) {
  return {{"key", key},
          {"title", title},
          {"description", nullable(description)},
          {"status", status},
          {"ideas", std::move(ideas)}};
}

// Target, version and description may be null pointers and become JSON null; the items are always
// an array, even if empty.
json milestone(const char* key, const char* title, const char* target, const char* status,
               const char* version, json items, const char* description = nullptr) {
  return {{"key", key},
          {"title", title},
          {"target", nullable(target)},
          {"description", nullable(description)},
          {"status", status},
          {"versionName", nullable(version)},
          {"items", std::move(items)}};
}

// Covers the optional parts as well as the statuses: "v0-2" is done but names no version, "vr" has
// neither target nor items, and the running "v0-4" mixes items that are done, in progress and
// planned.
json roadmap() {
  // Both ideas are used twice, once in a milestone and once under "later", so the same thread id
  // occurs in several places of one reply.
  const json gamepad = idea(11, "steuerung-mit-gamepad", "Steuerung mit dem Gamepad", 14);
  const json scores = idea(12, "bestenliste", "Eine Bestenliste pro Woche", 3);
  const json milestones = json::array({
      milestone("v0-3", "Version 0.3", "November 2026", "DONE", "0.3.1",
                json::array({item("boss", "Erster Bosskampf", "DONE"),
                             item("musik", "Neue Musik im Hangar", "DONE")}),
                "Der erste große Gegner und ein **neuer Soundtrack**."),
      milestone("v0-2", "Version 0.2", "Herbst 2026", "DONE", nullptr,
                json::array({item("handel", "Handel zwischen Stationen", "DONE")})),
      milestone("v0-4", "Version 0.4", "Frühjahr 2027", "IN_PROGRESS", nullptr,
                json::array({item("gamepad", "Gamepad-Unterstützung", "IN_PROGRESS", json::array({gamepad}),
                                  "Alle gängigen Controller."),
                             item("menue", "Neues Hauptmenü", "DONE"),
                             item("tasten", "Tasten frei belegen", "PLANNED")}),
                "Steuerung und Komfort."),
      milestone("v0-5", "Version 0.5", "Sommer 2027", "PLANNED", nullptr,
                json::array({item("wochen", "Wöchentliche Bestenliste", "PLANNED", json::array({scores}))})),
      milestone("vr", "VR-Modus", nullptr, "DROPPED", nullptr, json::array()),
  });
  const json later = json::array({
      item("mehrspieler", "Mehrspieler", "PLANNED", json::array({gamepad, scores}),
           "Gemeinsam durch die Galaxis."),
      item("mods", "Unterstützung für Mods", "PLANNED"),
  });
  return {{"milestones", milestones}, {"later", later}, {"updatedAt", "2026-12-01T10:00:00+01:00"}};
}

// The starting point for every sample poll: open, without an end, neither answered nor dismissed,
// with three stock options. sample_polls then overwrites just the fields that make each poll
// different.
json poll(const char* key, const char* question, const char* kind, bool allow_comment,
          const char* visibility) {
  return {{"key", key},
          {"question", question},
          {"description", nullptr},
          {"kind", kind},
          {"options", json::array({{{"key", "a"}, {"label", "Ja, unbedingt"}},
                                   {{"key", "b"}, {"label", "Vielleicht"}},
                                   {{"key", "c"}, {"label", "Eher nicht"}}})},
          {"allowComment", allow_comment},
          {"opensAt", "2026-12-01T00:00:00+01:00"},
          {"closesAt", nullptr},
          {"open", true},
          {"trigger", nullptr},
          {"answered", false},
          {"dismissed", false},
          {"results", nullptr},
          {"resultsVisibility", visibility}};
}

// Pairs each option with the vote count at the same index, so votes needs at least as many entries
// as options and must be in the same order. Participants is passed separately because it cannot be
// summed from the votes when several answers are allowed.
json results(const json& options, int32_t participants, const json& votes) {
  json rows = json::array();
  for (std::size_t i = 0; i < options.size(); ++i) {
    rows.push_back({{"key", options[i]["key"]}, {"label", options[i]["label"]}, {"votes", votes[i]}});
  }
  return {{"participants", participants}, {"options", rows}};
}

// One poll of each state: open, put aside, answered with results, closed with results,
// and one that the game itself asks after a session (never listed as waiting).
json sample_polls() {
  // The only poll that accepts a comment, and the only one still unanswered that reveals its
  // results after an answer, so it exercises most of the answer route.
  json difficulty = poll("schwierigkeit", "Wie schwer ist Level 3?", "SINGLE", true, "AFTER_ANSWER");
  difficulty["description"] = "Sag uns ehrlich, wie es dir ging.";
  difficulty["options"] = json::array({{{"key", "leicht"}, {"label", "Zu leicht"}},
                                       {{"key", "passt"}, {"label", "Genau richtig"}},
                                       {{"key", "schwer"}, {"label", "Zu schwer"}}});
  difficulty["closesAt"] = "2027-02-01T00:00:00+01:00";
  json music = poll("musik", "Welche Musik wünschst du dir im Hangar?", "MULTIPLE", false, "AFTER_CLOSE");
  music["options"] = json::array({{{"key", "synth"}, {"label", "Synthesizer"}},
                                  {{"key", "orchester"}, {"label", "Orchester"}},
                                  {{"key", "stille"}, {"label", "Lieber Stille"}}});
  json aside = poll("namen", "Sollen Schiffe Namen bekommen?", "SINGLE", false, "HIDDEN");
  // Dismissing is only a mark: the poll stays open, and the answer route does not look at this
  // flag.
  aside["dismissed"] = true;
  json answered = poll("einstieg", "Wie fandest du den Einstieg?", "SINGLE", false, "AFTER_ANSWER");
  answered["answered"] = true;
  // A single choice poll, so the votes add up to the participants: 30 + 12 + 6 = 48.
  answered["results"] = results(answered["options"], 48, json::array({30, 12, 6}));
  json closed = poll("modi-alt", "Welche Modi spielst du am liebsten?", "MULTIPLE", false, "AFTER_CLOSE");
  // Nothing derives this flag from closesAt. The answer route checks only "open", so both fields
  // have to be set together.
  closed["open"] = false;
  closed["closesAt"] = "2026-11-30T00:00:00+01:00";
  // Several answers are allowed here, so the votes may exceed the participants: 80 + 64 + 10 = 154
  // from 120 players.
  closed["results"] = results(closed["options"], 120, json::array({80, 64, 10}));
  json triggered = poll("modi", "Welche Modi spielst du?", "MULTIPLE", false, "AFTER_CLOSE");
  // Apart from this field it is an ordinary open poll, listed and answered through the same routes
  // as the others.
  triggered["trigger"] = "AFTER_SESSION";
  return json::array({difficulty, music, aside, answered, closed, triggered});
}

// The poll list and the lock that guards it. Handlers change the entries in place, so each must
// hold the mutex from its first look at the list until its reply is written.
struct Polls {
  std::mutex mutex;
  json list = sample_polls();

  // Takes the game id and the poll key from the first two groups of the route pattern. A foreign
  // game and an unknown key both give null, which the callers answer with 404. The pointer leads
  // into the shared list, so use it only while holding the mutex.
  json* find(const httplib::Request& req) {
    if (std::stoll(req.matches[1]) != kGameId) return nullptr;
    for (json& p : list) {
      if (p["key"] == req.matches[2]) return &p;
    }
    return nullptr;
  }
};

void add_public_news_routes(httplib::Server& server) {
  server.Get(R"(/api/public/games/([^/]+)/news)", [](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] != kGameSlug) return refuse(res, 404, "Game not found");
    // A missing or unreadable number falls back to the default, so only values that parse but make
    // no sense reach the 400 below.
    const int page = query_int(req, "page", 0), size = query_int(req, "size", 10);
    if (page < 0 || size <= 0) return refuse(res, 400, "Invalid page");
    const json all = news_entries();
    json entries = json::array();
    // With 13 entries and size 10, page 0 gives entries 0 to 9, page 1 starts at 10 and gives
    // three, and page 2 starts at 20, past the end, and gives an empty list rather than an error.
    // The multiplication is done in size_t so that large values do not overflow int.
    for (std::size_t i = static_cast<std::size_t>(page) * size;
         i < all.size() && entries.size() < std::size_t(size); ++i) {
      entries.push_back(all[i]);
    }
    send_json(res, json{{"entries", entries},
                        {"page", page},
                        {"size", size},
                        {"total", static_cast<int64_t>(all.size())}});
  });
  // A slug cannot contain a slash, so this pattern and the list route above never match the same
  // path.
  server.Get(R"(/api/public/games/([^/]+)/news/([^/]+))",
             [](const httplib::Request& req, httplib::Response& res) {
               if (req.matches[1] == kGameSlug) {
                 for (const json& entry : news_entries()) {
                   // The type is tested as well as the slug because news_post can only handle
                   // posts. An unknown slug and an unknown game both fall through to the same 404.
                   if (entry["type"] == "POST" && entry["slug"] == req.matches[2])
                     return send_json(res, news_post(entry));
                 }
               }
               refuse(res, 404, "Post not found");
             });
  server.Get(R"(/api/public/games/([^/]+)/roadmap)", [](const httplib::Request& req, httplib::Response& res) {
    if (req.matches[1] != kGameSlug) return refuse(res, 404, "Game not found");
    send_json(res, roadmap());
  });
}

void add_poll_routes(httplib::Server& server, Polls& polls) {
  // The pattern admits a minus sign, so a negative id also reaches the handler and gets the JSON
  // refusal.
  server.Get(R"(/api/games/(-?\d+)/polls)", [&polls](const httplib::Request& req, httplib::Response& res) {
    if (std::stoll(req.matches[1]) != kGameId) return refuse(res, 404, "Game not found");
    // Kept until the list has been written out, so no answer or dismissal can change it halfway.
    std::lock_guard lock(polls.mutex);
    send_json(res, polls.list);
  });
  server.Post(R"(/api/games/(-?\d+)/polls/([^/]+)/answer)",
              [&polls](const httplib::Request& req, httplib::Response& res) {
                // Covers the whole handler: of two answers sent at once, the second sees
                // "answered" already set and gets the 409.
                std::lock_guard lock(polls.mutex);
                json* poll = polls.find(req);
                if (!poll) return refuse(res, 404, "Poll not found");
                // Checked before "open", so a poll that is both answered and closed is reported as
                // answered.
                if ((*poll)["answered"] == true) return refuse(res, 409, "Poll already answered");
                if ((*poll)["open"] == false) return refuse(res, 409, "Poll is closed");
                json body = json::parse(req.body, nullptr, false);
                // Anything but an object is treated as an empty one, because value() below would
                // throw on other types. A broken body thus ends in "Choose at least one answer".
                if (body.is_discarded() || !body.is_object()) body = json::object();
                const json chosen = body.value("options", json::array());
                if (!chosen.is_array() || chosen.empty())
                  return refuse(res, 400, "Choose at least one answer");
                if ((*poll)["kind"] == "SINGLE" && chosen.size() != 1)
                  return refuse(res, 400, "Choose exactly one answer");
                // A comment that is null or not a string counts as none, so sending null is fine
                // even for a poll that takes no comments.
                if (body.contains("comment") && body["comment"].is_string()) {
                  if ((*poll)["allowComment"] == false) return refuse(res, 400, "This poll takes no comment");
                  if (body["comment"].get<std::string>().size() > 500)
                    return refuse(res, 400, "Comment must not exceed 500 characters");
                }
                // Every chosen key must match an option. A value of another type, such as a
                // number, matches none and is refused; dump() can print it whatever its type. This
                // is the last check, and nothing has been changed up to here, so a refused answer
                // leaves the poll as it was.
                for (const json& key : chosen) {
                  bool known = false;
                  for (const json& option : (*poll)["options"]) known = known || key == option["key"];
                  if (!known) return refuse(res, 400, "Unknown answer " + key.dump());
                }
                // Counts in option order, as results() expects. Choosing "passt" in the difficulty
                // poll gives 7, 8, 7.
                json votes = json::array();
                for (const json& option : (*poll)["options"]) {
                  int32_t count = 7;  // earlier answers of other players
                  for (const json& key : chosen) count += key == option["key"] ? 1 : 0;
                  votes.push_back(count);
                }
                (*poll)["answered"] = true;
                // The fixed 22 participants fit the one sample poll that gets here: three options
                // with 7 earlier votes each, plus the new one. For other visibilities the results
                // stay null in the reply.
                if ((*poll)["resultsVisibility"] == "AFTER_ANSWER")
                  (*poll)["results"] = results((*poll)["options"], 22, votes);
                // The answer as recorded, on the log beside the request line.
                log_line("poll answer " + (*poll)["key"].get<std::string>() + " " +
                         json{{"options", chosen}, {"comment", body.value("comment", json(nullptr))}}.dump());
                // Replies with the whole updated poll, so the client need not fetch the list
                // again.
                send_json(res, *poll);
              });
  server.Post(R"(/api/games/(-?\d+)/polls/([^/]+)/dismiss)",
              [&polls](const httplib::Request& req, httplib::Response& res) {
                // Neither "answered" nor "open" is checked, so any poll can be dismissed, and
                // doing it again gives the same 204.
                std::lock_guard lock(polls.mutex);
                json* poll = polls.find(req);
                if (!poll) return refuse(res, 404, "Poll not found");
                (*poll)["dismissed"] = true;
                res.status = 204;
              });
}

}  // namespace

void add_news_routes(httplib::Server& server, const Sample&) {
  // Static because the handlers hold a reference to it long after this function has returned.
  static Polls polls;
  add_public_news_routes(server);
  add_poll_routes(server, polls);
}

}  // namespace quorvel::devserver

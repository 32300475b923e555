// Sample community content for the game "sternenfall" (id 1): a forum with ideas and votes,
// feedback conversations and notifications; news, roadmap and polls are in news_routes.cpp.
// Writes (threads, replies, votes, feedback) are kept in memory until the server stops.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replies.hpp"
#include "routes.hpp"

namespace quorvel::devserver {
namespace {

using nlohmann::json;

// The feedback POST accepts this id and no other; the forum routes identify the game by kGameSlug
// instead.
constexpr int64_t kGameId = 1;
constexpr const char* kGameSlug = "sternenfall";
constexpr const char* kGameName = "Sternenfall";
// The handlers here consult no login: each request acts as this user. Ownership is decided by
// comparing an author's name with this string, so a seeded author of the same name counts as the
// player.
constexpr const char* kPlayer = "testpilotin";

// Formats the current time in UTC with whole seconds and a trailing Z. The seeded records also use
// offsets such as +01:00 and fractional seconds, so stored timestamps can't be ordered by
// comparing their text.
std::string now_utc() {
  const std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  // gmtime_r fills the caller's own struct. Plain gmtime may share one static buffer between
  // calls, which handlers running on several server threads could overwrite.
  gmtime_r(&t, &tm);
  char buffer[32];
  // The result takes 20 characters plus the terminator, so it fits the 32-byte buffer.
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buffer;
}

// Parses without exceptions: the false argument makes malformed or empty input yield a discarded
// value, which is swapped for an empty object. Callers then see missing keys and fall back to
// their defaults, so bad JSON ends in their ordinary 400 or 404 checks.
json parse_body(const httplib::Request& req) {
  json body = json::parse(req.body, nullptr, false);
  return body.is_discarded() ? json::object() : body;
}

// Builds the author object stored in threads and replies. The name is what the ownership checks
// compare; the team flag is only passed on to the client.
json author(const char* name, bool team) { return json{{"name", name}, {"team", team}}; }

// The whole mutable sample, behind one lock.
struct Community {
  // Handlers hold this lock from before their first access to the arrays until the response is
  // built. The member functions below don't lock, so their callers must; locking inside them as
  // well would lock a non-recursive mutex twice on one thread.
  std::mutex mutex;
  // One counter serves new threads, replies, feedback and feedback messages, so no two created
  // records share an id. It starts above the seeded thread, reply and feedback ids, which run from
  // 11 to 52.
  int64_t next_id = 100;
  // The threadCount values are placeholders: category_record replaces them with a fresh count. The
  // slugs must be unique and match the category slug copied into each thread, since that string is
  // the only link between the two.
  json categories = json::array({
      {{"slug", "ideen"},
       {"name", "Ideen"},
       {"description", "Wünsche und Vorschläge für das Spiel"},
       {"kind", "IDEAS"},
       {"threadCount", 0},
       {"lastActivityAt", "2026-11-30T18:12:00+01:00"}},
      {{"slug", "allgemein"},
       {"name", "Allgemein"},
       {"description", "Alles rund um Sternenfall"},
       {"kind", "DISCUSSION"},
       {"threadCount", 0},
       {"lastActivityAt", nullptr}},
  });
  // Threads as detail records, each with its replies and the player's vote.
  json threads = json::array({
      {{"id", 11},
       {"slug", "steuerung-mit-gamepad"},
       {"category", {{"slug", "ideen"}, {"name", "Ideen"}, {"kind", "IDEAS"}}},
       {"title", "Steuerung mit dem Gamepad"},
       {"body", "Es wäre toll, das Schiff **mit dem Gamepad** zu fliegen."},
       {"author", author("nova", false)},
       {"state", "VISIBLE"},
       {"createdAt", "2026-11-20T09:15:00+01:00"},
       {"editedAt", nullptr},
       {"lastActivityAt", "2026-11-30T18:12:00+01:00"},
       {"voteCount", 14},
       {"ideaStatus", "PLANNED"},
       {"roadmapItem", {{"key", "gamepad"}, {"title", "Gamepad-Unterstützung"}, {"status", "IN_PROGRESS"}}},
       {"pinned", true},
       {"locked", false},
       {"moderationReason", nullptr},
       {"voted", false},
       {"replies", json::array({
                       {{"id", 51},
                        {"author", author("Mara vom Team", true)},
                        {"body", "Ist eingeplant, danke!"},
                        {"state", "VISIBLE"},
                        {"createdAt", "2026-11-21T10:00:00+01:00"},
                        {"editedAt", nullptr},
                        {"moderationReason", nullptr}},
                       {{"id", 52},
                        {"author", author("kometenjaeger", false)},
                        {"body", nullptr},
                        {"state", "REMOVED"},
                        {"createdAt", "2026-11-30T18:12:00+01:00"},
                        {"editedAt", nullptr},
                        {"moderationReason", "Beleidigung"}},
                   })}},
      {{"id", 12},
       {"slug", "bestenliste"},
       {"category", {{"slug", "ideen"}, {"name", "Ideen"}, {"kind", "IDEAS"}}},
       {"title", "Eine Bestenliste pro Woche"},
       {"body", "Damit man sich mit Freunden messen kann."},
       {"author", author(kPlayer, false)},
       {"state", "VISIBLE"},
       {"createdAt", "2026-11-25T20:40:00.5+01:00"},
       {"editedAt", "2026-11-25T21:02:00+01:00"},
       {"lastActivityAt", "2026-11-25T21:02:00+01:00"},
       {"voteCount", 3},
       {"ideaStatus", "UNDER_REVIEW"},
       {"pinned", false},
       {"locked", false},
       {"moderationReason", nullptr},
       {"voted", true},
       {"replies", json::array()}},
      {{"id", 13},
       {"slug", "willkommen"},
       {"category", {{"slug", "allgemein"}, {"name", "Allgemein"}, {"kind", "DISCUSSION"}}},
       {"title", "Willkommen im Forum"},
       {"body", "Stellt euch gern kurz vor."},
       {"author", author("Mara vom Team", true)},
       {"state", "VISIBLE"},
       {"createdAt", "2026-10-01T12:00:00Z"},
       {"editedAt", nullptr},
       {"lastActivityAt", "2026-10-01T12:00:00Z"},
       {"voteCount", 0},
       {"ideaStatus", nullptr},
       {"pinned", false},
       {"locked", true},
       {"moderationReason", nullptr},
       {"voted", false},
       {"replies", json::array()}},
  });
  // Each entry carries its whole conversation in messages. That array is stripped from the list
  // view and replaced by a count, while unreadReplies is a stored number that changes only through
  // the read route.
  json feedback = json::array({
      {{"id", 41},
       {"gameId", kGameId},
       {"gameName", kGameName},
       {"versionName", "0.3.1"},
       {"operatingSystem", "linux"},
       {"source", "LAUNCHER"},
       {"status", "READ"},
       {"createdAt", "2026-11-28T14:00:00+01:00"},
       {"lastMessageAt", "2026-11-29T09:30:00+01:00"},
       {"comment", "Nach dem Bosskampf stürzt das Spiel ab."},
       {"hasBundle", false},
       // The player's own text is the feedback's comment; the messages are what followed it.
       {"messages", json::array({
                        {{"id", 402},
                         {"team", true},
                         {"authorName", "Mara vom Team"},
                         {"body", "Danke! Kannst du uns sagen, welche Grafikkarte du hast?"},
                         {"createdAt", "2026-11-29T09:30:00+01:00"}},
                    })},
       {"unreadReplies", 1}},
  });
  // The handlers change nothing here but the read flags. Entry 71 points at feedback 41 and entry
  // 72 at thread 11; both targets stay resolvable, as feedback has no delete route and thread 11
  // belongs to another author.
  json notifications = json::array({
      {{"id", 71},
       {"kind", "FEEDBACK_REPLY"},
       {"gameId", kGameId},
       {"gameSlug", kGameSlug},
       {"gameName", kGameName},
       {"text", "Das Team hat auf dein Feedback geantwortet."},
       {"subjectId", 41},
       {"subjectKey", nullptr},
       {"subjectTitle", nullptr},
       {"actorName", "Mara vom Team"},
       {"detail", nullptr},
       {"count", 1},
       {"path", nullptr},
       {"read", false},
       {"createdAt", "2026-11-29T09:30:00+01:00"},
       {"updatedAt", "2026-11-29T09:30:00+01:00"}},
      {{"id", 72},
       {"kind", "FORUM_REPLY"},
       {"gameId", kGameId},
       {"gameSlug", kGameSlug},
       {"gameName", kGameName},
       {"text", "Neue Antworten in „Steuerung mit dem Gamepad“"},
       {"subjectId", 11},
       {"subjectKey", "steuerung-mit-gamepad"},
       {"subjectTitle", "Steuerung mit dem Gamepad"},
       {"actorName", nullptr},
       {"detail", nullptr},
       {"count", 2},
       {"path", "/games/sternenfall/forum/threads/11"},
       {"read", false},
       {"createdAt", "2026-11-21T10:00:00+01:00"},
       {"updatedAt", "2026-11-30T18:12:00+01:00"}},
      {{"id", 73},
       {"kind", "RELEASE"},
       {"gameId", kGameId},
       {"gameSlug", kGameSlug},
       {"gameName", kGameName},
       {"text", "Version 0.3.1 ist da."},
       {"subjectId", nullptr},
       {"subjectKey", "0.3.1"},
       {"subjectTitle", nullptr},
       {"actorName", nullptr},
       {"detail", nullptr},
       {"count", 1},
       {"path", nullptr},
       {"read", false},
       {"createdAt", "2026-11-15T08:00:00Z"},
       {"updatedAt", "2026-11-15T08:00:00Z"}},
      {{"id", 74},
       {"kind", "NEWS_POST"},
       {"gameId", kGameId},
       {"gameSlug", kGameSlug},
       {"gameName", kGameName},
       {"text", "Neuer Beitrag: Das Dezember-Update"},
       {"subjectId", nullptr},
       {"subjectKey", "dezember-update"},
       {"subjectTitle", "Das Dezember-Update"},
       {"actorName", nullptr},
       {"detail", nullptr},
       {"count", 1},
       {"path", nullptr},
       {"read", false},
       {"createdAt", "2026-12-01T10:00:00+01:00"},
       {"updatedAt", "2026-12-01T10:00:00+01:00"}},
  });

  // Linear search that returns a pointer into the array, or null for an unknown id. The pointer
  // holds only while the lock is held and no thread is added or removed, because either can move
  // the elements. Changes made through it are changes to the stored thread.
  json* find_thread(int64_t id) {
    for (json& t : threads) {
      if (t["id"] == id) return &t;
    }
    return nullptr;
  }
  // Works like find_thread, with the same limits on how long the pointer stays valid.
  json* find_feedback(int64_t id) {
    for (json& f : feedback) {
      if (f["id"] == id) return &f;
    }
    return nullptr;
  }
  // Adds mine to a copy, so the flag is worked out for each response and never stored. Reply 52
  // has a null body because it was removed; the null is passed on as it is.
  json reply_record(const json& reply) const {
    json r = reply;
    r["mine"] = reply["author"]["name"] == kPlayer;
    return r;
  }
  // Turns a stored thread into its public form by copying it whole and dropping two keys: the
  // thread route sends replies one page at a time, and voted goes into its viewer object. Other
  // keys pass through, so thread 11 has a roadmapItem and the others lack the key.
  json detail_record(const json& thread) const {
    json t = thread;
    t.erase("replies");
    t.erase("voted");
    // Counted from the stored thread, since the copy has already lost its replies. Adding or
    // deleting a reply therefore needs no counter update.
    t["replyCount"] = static_cast<int32_t>(thread["replies"].size());
    t["mine"] = thread["author"]["name"] == kPlayer;
    return t;
  }
  // Short form for lists, without body or replies and with the category reduced to its slug. The
  // thread is const, and operator[] on a const object requires the key to exist, so each stored
  // thread must have all the keys read here, with null where there is no value.
  json summary_record(const json& thread) const {
    return json{{"id", thread["id"]},
                {"slug", thread["slug"]},
                {"categorySlug", thread["category"]["slug"]},
                {"title", thread["title"]},
                {"author", thread["author"]},
                {"state", thread["state"]},
                {"createdAt", thread["createdAt"]},
                {"lastActivityAt", thread["lastActivityAt"]},
                {"replyCount", static_cast<int32_t>(thread["replies"].size())},
                {"voteCount", thread["voteCount"]},
                {"ideaStatus", thread["ideaStatus"]},
                {"pinned", thread["pinned"]},
                {"locked", thread["locked"]}};
  }
  // Counts the threads by category slug on each call, so creating or deleting a thread needs no
  // bookkeeping. With the seeded threads, ideen gets 2 and allgemein gets 1.
  json category_record(const json& category) const {
    json c = category;
    int64_t count = 0;
    for (const json& t : threads) count += t["category"]["slug"] == category["slug"] ? 1 : 0;
    c["threadCount"] = count;
    return c;
  }
  // Swaps the message array for its length. The player's opening text lives in comment and isn't
  // counted: feedback 41 reports a messageCount of 1, and a new entry reports 0.
  json feedback_record(const json& entry) const {
    json f = entry;
    f.erase("messages");
    f["messageCount"] = static_cast<int64_t>(entry["messages"].size());
    return f;
  }
};

// Reads capture group 1, so it fits only routes whose first group is the game slug. In the
// feedback and notification routes group 1 is a numeric id.
bool is_sample_game(const httplib::Request& req) { return req.matches[1] == kGameSlug; }

// Registers the read-only forum pages. As in the other add functions, the handlers keep a
// reference to c and run long after this call has returned, so c must outlive the server.
void add_public_routes(httplib::Server& server, Community& c) {
  server.Get(R"(/api/public/games/([^/]+)/forum)", [&c](const httplib::Request& req, httplib::Response& res) {
    if (!is_sample_game(req)) return refuse(res, 404, "Game not found");
    std::lock_guard lock(c.mutex);
    json categories = json::array();
    for (const json& cat : c.categories) categories.push_back(c.category_record(cat));
    json latest = json::array();
    for (const json& t : c.threads) latest.push_back(c.summary_record(t));
    send_json(res, json{{"categories", categories}, {"latest", latest}});
  });
  server.Get(R"(/api/public/games/([^/]+)/forum/categories/([^/]+))",
             [&c](const httplib::Request& req, httplib::Response& res) {
               if (!is_sample_game(req)) return refuse(res, 404, "Game not found");
               std::lock_guard lock(c.mutex);
               for (const json& cat : c.categories) {
                 // The slug from the URL selects the category; when none matches, the loop runs
                 // out and the 404 below is sent. Paging values are therefore checked only for a
                 // category that exists.
                 if (cat["slug"] != req.matches[2]) continue;
                 const int page = query_int(req, "page", 0), size = query_int(req, "size", 20);
                 if (page < 0 || size <= 0) return refuse(res, 400, "Invalid page");
                 json threads = json::array();
                 int64_t total = 0;
                 // total is both the position of the current match and, after the loop, the full
                 // count, so the loop must not stop once the page is full. For ideen with page=1
                 // and size=1, thread 11 at position 0 is skipped, thread 12 at position 1 is
                 // kept, and total ends at 2.
                 for (const json& t : c.threads) {
                   if (t["category"]["slug"] != cat["slug"]) continue;
                   // The operands are widened before multiplying, as page times size may not fit
                   // in an int.
                   if (total >= int64_t{page} * size && total < int64_t{page + 1} * size) {
                     threads.push_back(c.summary_record(t));
                   }
                   ++total;
                 }
                 const std::string sort = req.has_param("sort") ? req.get_param_value("sort") : "activity";
                 return send_json(res, json{{"category", c.category_record(cat)},
                                            {"threads", threads},
                                            {"sort", sort},
                                            {"page", page},
                                            {"size", size},
                                            {"total", total}});
               }
               refuse(res, 404, "Category not found");
             });
}

// Registers the player's side of the forum. Group 1 is the game slug, group 2 the thread id and
// group 3 the reply id, so adding a group to base would shift every index used below.
void add_forum_routes(httplib::Server& server, Community& c) {
  const std::string base = R"(/api/community/games/([^/]+)/forum)";
  server.Get(base + "/me", [](const httplib::Request& req, httplib::Response& res) {
    if (!is_sample_game(req)) return refuse(res, 404, "Game not found");
    send_json(res, json{{"username", kPlayer},
                        {"team", false},
                        {"canWrite", true},
                        {"reason", nullptr},
                        {"blockedUntil", nullptr},
                        {"hasPosted", true}});
  });
  server.Get(base + R"(/threads/(-?\d+))", [&c](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    // An unknown game skips the lookup and leaves the pointer null, so both cases end in the same
    // 404. The pattern admits a minus sign, and a negative id simply finds nothing. The other
    // thread routes use this line too.
    json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
    if (!thread) return refuse(res, 404, "Thread not found");
    constexpr int64_t kRepliesPerPage = 50;
    const int page = query_int(req, "page", 0);
    if (page < 0) return refuse(res, 400, "Invalid page");
    json replies = json::array();
    const json& all = (*thread)["replies"];
    const auto total = static_cast<int64_t>(all.size());
    // Page 0 covers replies 0 to 49 and page 1 covers 50 to 99. A page past the end gives an empty
    // list with the true total, not an error.
    for (int64_t i = page * kRepliesPerPage; i < total && i < (page + 1) * kRepliesPerPage; ++i) {
      replies.push_back(c.reply_record(all[static_cast<std::size_t>(i)]));
    }
    const bool locked = (*thread)["locked"];
    // These flags mirror what the write routes enforce: replying to a locked thread gives 409 and
    // voting outside an IDEAS category gives 400. Change a rule there and the flag here must
    // follow.
    json viewer = {{"canReply", !locked},
                   {"cannotReplyReason", locked ? json("LOCKED") : json(nullptr)},
                   {"canVote", (*thread)["category"]["kind"] == "IDEAS"},
                   {"voted", (*thread)["voted"]}};
    send_json(res, json{{"thread", c.detail_record(*thread)},
                        {"replies", replies},
                        {"page", page},
                        {"size", kRepliesPerPage},
                        {"total", total},
                        {"viewer", viewer}});
  });
  server.Post(base + "/threads", [&c](const httplib::Request& req, httplib::Response& res) {
    if (!is_sample_game(req)) return refuse(res, 404, "Game not found");
    // The body is parsed and its texts checked before the lock is taken, as neither needs the
    // shared state.
    const json body = parse_body(req);
    const std::string title = body.value("title", ""), text = body.value("body", ""),
                      category = body.value("category", "");
    if (title.empty() || text.empty()) return refuse(res, 400, "Title and body must not be empty");
    std::lock_guard lock(c.mutex);
    const json* cat = nullptr;
    // Keeps the matching entry, or null if there is none. The pointer stays valid through the
    // push_back below, which grows threads and not categories.
    for (const json& each : c.categories) cat = each["slug"] == category ? &each : cat;
    if (!cat) return refuse(res, 404, "Category not found");
    // Taken once, so that createdAt and lastActivityAt of the new thread are equal.
    const std::string now = now_utc();
    const bool ideas = (*cat)["kind"] == "IDEAS";
    c.threads.push_back(
        {{"id", c.next_id++},
         {"slug", "thema-" + std::to_string(c.next_id)},
         {"category", {{"slug", (*cat)["slug"]}, {"name", (*cat)["name"]}, {"kind", (*cat)["kind"]}}},
         {"title", title},
         {"body", text},
         {"author", author(kPlayer, false)},
         {"state", "VISIBLE"},
         {"createdAt", now},
         {"editedAt", nullptr},
         {"lastActivityAt", now},
         {"voteCount", 0},
         {"ideaStatus", ideas ? json("OPEN") : json(nullptr)},
         {"pinned", false},
         {"locked", false},
         {"moderationReason", nullptr},
         {"voted", false},
         {"replies", json::array()}});
    // The new thread is the last element, and the lock still held guarantees that no other request
    // has appended after it.
    send_json(res, c.detail_record(c.threads.back()), 201);
  });
  server.Patch(base + R"(/threads/(-?\d+))", [&c](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
    if (!thread) return refuse(res, 404, "Thread not found");
    // Existence is checked before ownership: an unknown thread gives 404, and another author's
    // gives 403 with nothing changed.
    if ((*thread)["author"]["name"] != kPlayer)
      return refuse(res, 403, "Only the author may edit this thread");
    const json body = parse_body(req);
    // A partial update: a key absent from the request keeps its stored value.
    if (body.contains("title")) (*thread)["title"] = body["title"];
    if (body.contains("body")) (*thread)["body"] = body["body"];
    (*thread)["editedAt"] = now_utc();
    send_json(res, c.detail_record(*thread));
  });
  server.Delete(base + R"(/threads/(-?\d+))", [&c](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    const int64_t id = std::stoll(req.matches[2]);
    // Walks with an iterator instead of calling find_thread because erase needs one. The game
    // check sits in the loop condition, so a wrong slug runs no iteration and falls through to the
    // 404.
    for (auto it = c.threads.begin(); is_sample_game(req) && it != c.threads.end(); ++it) {
      if ((*it)["id"] != id) continue;
      if ((*it)["author"]["name"] != kPlayer)
        return refuse(res, 403, "Only the author may delete this thread");
      // Erasing invalidates the iterator, so the handler must return without advancing it. The
      // replies are stored inside the thread and go with it.
      c.threads.erase(it);
      res.status = 204;
      return;
    }
    refuse(res, 404, "Thread not found");
  });
  server.Post(base + R"(/threads/(-?\d+)/replies)",
              [&c](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(c.mutex);
                json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
                if (!thread) return refuse(res, 404, "Thread not found");
                // The lock is checked before the text, so an empty reply to a locked thread, such
                // as 13, gets 409 and not 400.
                if ((*thread)["locked"] == true) return refuse(res, 409, "Thread is locked");
                const std::string text = parse_body(req).value("body", "");
                // Finds nothing but blanks in an empty string as well, so one test covers both. A
                // text such as " a" passes and is stored with its leading space.
                if (text.find_first_not_of(" \t\n") == std::string::npos)
                  return refuse(res, 400, "Body must not be empty");
                const std::string now = now_utc();
                (*thread)["replies"].push_back({{"id", c.next_id++},
                                                {"author", author(kPlayer, false)},
                                                {"body", text},
                                                {"state", "VISIBLE"},
                                                {"createdAt", now},
                                                {"editedAt", nullptr},
                                                {"moderationReason", nullptr}});
                (*thread)["lastActivityAt"] = now;
                // Sent through reply_record so that the answer has the same shape as a reply in
                // the thread page, including mine.
                send_json(res, c.reply_record((*thread)["replies"].back()), 201);
              });
  server.Patch(base + R"(/threads/(-?\d+)/replies/(-?\d+))",
               [&c](const httplib::Request& req, httplib::Response& res) {
                 std::lock_guard lock(c.mutex);
                 json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
                 if (!thread) return refuse(res, 404, "Thread not found");
                 // Iterates by reference, so the assignments below change the stored reply and not
                 // a copy.
                 for (json& reply : (*thread)["replies"]) {
                   if (reply["id"] != std::stoll(req.matches[3])) continue;
                   if (reply["author"]["name"] != kPlayer)
                     return refuse(res, 403, "Only the author may edit this reply");
                   reply["body"] = parse_body(req).value("body", "");
                   reply["editedAt"] = now_utc();
                   return send_json(res, c.reply_record(reply));
                 }
                 refuse(res, 404, "Reply not found");
               });
  server.Delete(base + R"(/threads/(-?\d+)/replies/(-?\d+))",
                [&c](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(c.mutex);
                  json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
                  if (!thread) return refuse(res, 404, "Thread not found");
                  json& replies = (*thread)["replies"];
                  for (auto it = replies.begin(); it != replies.end(); ++it) {
                    if ((*it)["id"] != std::stoll(req.matches[3])) continue;
                    if ((*it)["author"]["name"] != kPlayer)
                      return refuse(res, 403, "Only the author may delete this reply");
                    // The iterator is invalid after this, so the handler returns at once. Replies
                    // behind the erased one move forward, which can shift them to an earlier page.
                    replies.erase(it);
                    res.status = 204;
                    return;
                  }
                  refuse(res, 404, "Reply not found");
                });
  // Builds the handler for casting or withdrawing a vote. The inner lambda copies add, which is a
  // parameter of this call and gone by the time a request arrives; c is the long-lived sample and
  // is held by reference.
  auto vote = [&c](bool add) {
    return [&c, add](const httplib::Request& req, httplib::Response& res) {
      std::lock_guard lock(c.mutex);
      json* thread = is_sample_game(req) ? c.find_thread(std::stoll(req.matches[2])) : nullptr;
      if (!thread) return refuse(res, 404, "Thread not found");
      if ((*thread)["category"]["kind"] != "IDEAS") return refuse(res, 400, "Only ideas can be voted on");
      // The count moves only when the vote really changes, so repeated requests do no harm. Thread
      // 11 starts at 14 without a vote: PUT gives 15, a second PUT leaves 15, and DELETE returns
      // to 14.
      if ((*thread)["voted"] != add) {
        (*thread)["voted"] = add;
        (*thread)["voteCount"] = (*thread)["voteCount"].get<int32_t>() + (add ? 1 : -1);
      }
      send_json(res, json{{"voteCount", (*thread)["voteCount"]}, {"voted", add}});
    };
  };
  server.Put(base + R"(/threads/(-?\d+)/vote)", vote(true));
  server.Delete(base + R"(/threads/(-?\d+)/vote)", vote(false));
  // Answers without storing the report, which is why it takes neither the sample nor its lock.
  server.Post(base + "/reports", [](const httplib::Request& req, httplib::Response& res) {
    if (!is_sample_game(req)) return refuse(res, 404, "Game not found");
    const json body = parse_body(req);
    // Thread 12 is the seeded thread written by kPlayer. A request that also has a replyId is
    // about a reply in it, so it is accepted. A missing threadId becomes 0, which matches no
    // thread.
    if (body.value("threadId", int64_t{0}) == 12 && !body.contains("replyId")) {
      return refuse(res, 400, "Own posts cannot be reported");
    }
    res.status = 204;
  });
}

// Registers the player's feedback conversations. They aren't tied to a game in the URL, so the
// numeric id is capture group 1 here.
void add_feedback_routes(httplib::Server& server, Community& c) {
  server.Get("/api/users/me/feedback", [&c](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    json list = json::array();
    for (const json& f : c.feedback) list.push_back(c.feedback_record(f));
    send_json(res, list);
  });
  server.Post("/api/users/me/feedback", [&c](const httplib::Request& req, httplib::Response& res) {
    const json body = parse_body(req);
    const std::string text = body.value("text", "");
    if (text.find_first_not_of(" \t\n") == std::string::npos || text.size() > 5000) {
      return refuse(res, 400, "Text must not be empty or longer than 5000 characters");
    }
    // A missing gameId becomes 0 and is refused like any other unknown game. The text is checked
    // first, so a request with both faults gets 400.
    if (body.value("gameId", int64_t{0}) != kGameId) return refuse(res, 404, "Game not found");
    std::lock_guard lock(c.mutex);
    const std::string now = now_utc();
    // Kept in a local because the stored record and the response both need the same id, and
    // reading the counter again would give another.
    const int64_t id = c.next_id++;
    c.feedback.push_back({{"id", id},
                          {"gameId", kGameId},
                          {"gameName", kGameName},
                          {"versionName", body.contains("versionSlug") ? body["versionSlug"] : json(nullptr)},
                          {"operatingSystem", nullptr},
                          {"source", body.value("source", "GAME")},
                          {"status", "NEW"},
                          {"createdAt", now},
                          {"lastMessageAt", now},
                          {"comment", text},
                          {"hasBundle", false},
                          {"messages", json::array()},
                          {"unreadReplies", 0}});
    send_json(res, json{{"id", id}}, 201);
  });
  server.Get(R"(/api/users/me/feedback/(-?\d+))", [&c](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    json* entry = c.find_feedback(std::stoll(req.matches[1]));
    if (!entry) return refuse(res, 404, "Feedback not found");
    // The conversation is sent beside the record because feedback_record strips it. Fetching it
    // leaves unreadReplies as it was; clearing that takes the separate read route.
    send_json(res, json{{"feedback", c.feedback_record(*entry)}, {"messages", (*entry)["messages"]}});
  });
  server.Post(R"(/api/users/me/feedback/(-?\d+)/messages)", [&c](const httplib::Request& req,
                                                                 httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    json* entry = c.find_feedback(std::stoll(req.matches[1]));
    if (!entry) return refuse(res, 404, "Feedback not found");
    // Only the message text comes from the request; the handler sets the id, the author and the
    // team flag itself.
    const std::string text = parse_body(req).value("body", "");
    if (text.find_first_not_of(" \t\n") == std::string::npos)
      return refuse(res, 400, "Body must not be empty");
    const std::string now = now_utc();
    (*entry)["messages"].push_back(
        {{"id", c.next_id++}, {"team", false}, {"authorName", kPlayer}, {"body", text}, {"createdAt", now}});
    (*entry)["lastMessageAt"] = now;
    // Messages are stored in the form the client gets, so the new one is returned without a
    // conversion.
    send_json(res, (*entry)["messages"].back(), 201);
  });
  server.Post(R"(/api/users/me/feedback/(-?\d+)/read)",
              [&c](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(c.mutex);
                json* entry = c.find_feedback(std::stoll(req.matches[1]));
                if (!entry) return refuse(res, 404, "Feedback not found");
                (*entry)["unreadReplies"] = 0;
                // Success has no body. Calling this again on an entry already read changes nothing
                // and gives 204 once more.
                res.status = 204;
              });
}

// Registers listing, counting and marking as read. Unread numbers are counted from the read flags
// on each request, so the marking routes have no counter to keep in step.
void add_notification_routes(httplib::Server& server, Community& c) {
  server.Get("/api/users/me/notifications", [&c](const httplib::Request& req, httplib::Response& res) {
    const int page = query_int(req, "page", 0), size = query_int(req, "size", 20);
    if (page < 0 || size <= 0) return refuse(res, 400, "Invalid page");
    std::lock_guard lock(c.mutex);
    json entries = json::array();
    int64_t unread = 0;
    const auto total = static_cast<int64_t>(c.notifications.size());
    // Visits all notifications and not just the requested page, because unread covers the whole
    // list. With the seeded data, page=1 and size=3 returns only entry 74, with unread and total
    // both 4.
    for (int64_t i = 0; i < total; ++i) {
      const json& n = c.notifications[static_cast<std::size_t>(i)];
      unread += n["read"] == false ? 1 : 0;
      if (i >= int64_t{page} * size && i < int64_t{page + 1} * size) entries.push_back(n);
    }
    send_json(
        res,
        json{{"entries", entries}, {"unread", unread}, {"page", page}, {"size", size}, {"total", total}});
  });
  server.Get("/api/users/me/notifications/unread", [&c](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    int64_t unread = 0;
    for (const json& n : c.notifications) unread += n["read"] == false ? 1 : 0;
    send_json(res, json{{"unread", unread}});
  });
  server.Post("/api/users/me/notifications/read", [&c](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(c.mutex);
    std::vector<std::string> kinds;
    // The kind parameter may be repeated, and equal_range collects each of its values from the
    // multimap of parameters.
    for (auto [it, end] = req.params.equal_range("kind"); it != end; ++it) kinds.push_back(it->second);
    for (json& n : c.notifications) {
      // gameId and kind narrow the selection together: an entry must pass both. Without gameId,
      // entries of every game qualify.
      if (req.has_param("gameId") && n["gameId"] != std::stoll(req.get_param_value("gameId"))) continue;
      // No kind at all means every kind matches; otherwise one equal value is enough. For example,
      // kind=RELEASE&kind=NEWS_POST marks entries 73 and 74 and leaves 71 and 72 unread.
      bool kind_matches = kinds.empty();
      for (const std::string& kind : kinds) kind_matches = kind_matches || n["kind"] == kind;
      if (kind_matches) n["read"] = true;
    }
    res.status = 204;
  });
  server.Post(R"(/api/users/me/notifications/(-?\d+)/read)",
              [&c](const httplib::Request& req, httplib::Response& res) {
                std::lock_guard lock(c.mutex);
                for (json& n : c.notifications) {
                  // Unlike the bulk route, which answers 204 even when nothing matches, this one
                  // gives 404 for an unknown id.
                  if (n["id"] != std::stoll(req.matches[1])) continue;
                  n["read"] = true;
                  res.status = 204;
                  return;
                }
                refuse(res, 404, "Notification not found");
              });
}

}  // namespace

void add_community_routes(httplib::Server& server, const Sample&) {
  // Static because the handlers registered below refer to it after this function has returned. It
  // is built on the first call, and a further call would register handlers on the same data.
  static Community community;
  // The URL patterns of these four groups don't overlap within one HTTP method, so the groups may
  // be registered in another order.
  add_public_routes(server, community);
  add_forum_routes(server, community);
  add_feedback_routes(server, community);
  add_notification_routes(server, community);
}

}  // namespace quorvel::devserver

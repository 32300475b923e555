// Reads a 1,000-entry list of version records with the record reader, and for comparison
// parses the same text into a document with nlohmann::json and converts that into the same
// records. Prints both times and their ratio.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/json/record.hpp"
#include "api/records/games.hpp"

namespace json = quorvel::api::json;

using Version = quorvel::api::records::GameVersionResponse;

namespace {

// Builds the JSON array by string concatenation, so neither reader's library shapes the input. The
// text depends only on count, which makes every run read the same bytes; a count of 0 gives "[]".
std::string make_body(int count) {
  std::string body = "[";
  for (int i = 0; i < count; ++i) {
    if (i > 0) body += ",";
    const std::string n = std::to_string(i);
    body += R"({"id":)" + std::to_string(100000 + i) + R"(,"gameId":42,"gameSlug":"frost-valley",)";
    body += R"("name":"Frost Valley 1.)" + n + R"(","slug":"frost-valley-1-)" + n + R"(",)";
    body += R"("storagePath":"games/42/versions/)" + n + R"(/windows-x86_64",)";
    body += R"("launchExecutable":"bin/FrostValley.exe","channel":"live",)";
    body += R"("operatingSystem":"windows","architecture":"x86_64",)";
    // Every third record carries an explicit null, so both the null and the string path are read.
    // In the raw string below, \n and \" stay as JSON escapes that a reader has to decode.
    if (i % 3 == 0) {
      body += R"("releaseNotes":null,)";
    } else {
      body += R"("releaseNotes":"Fixes:\n- crash on start\n- \"quoted\" saves",)";
    }
    // Days cycle through 01 to 28 and so stay valid dates: i = 8 gives "0" + "9", i = 9 gives
    // "10", and i = 28 starts again at "01".
    body += R"("createdAt":"2024-05-)" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1) +
            R"(T12:34:56.789+02:00"})";
  }
  return body + "]";
}

// A missing key and a null both come back as nullopt; a value of another type makes get throw.
std::optional<std::string> text_of(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<std::string>();
}

std::optional<int64_t> integer_of(const nlohmann::json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return std::nullopt;
  return it->get<int64_t>();
}

std::vector<Version> read_with_nlohmann(const std::string& body) {
  const auto document = nlohmann::json::parse(body);
  std::vector<Version> out;
  out.reserve(document.size());
  for (const auto& object : document) {
    Version v;
    v.id = integer_of(object, "id");
    v.game_id = integer_of(object, "gameId");
    v.game_slug = text_of(object, "gameSlug");
    v.name = text_of(object, "name");
    v.slug = text_of(object, "slug");
    v.storage_path = text_of(object, "storagePath");
    v.launch_executable = text_of(object, "launchExecutable");
    v.channel = text_of(object, "channel");
    v.operating_system = text_of(object, "operatingSystem");
    v.architecture = text_of(object, "architecture");
    // Handled without text_of, which would merge null with a missing key: null is stored through
    // set_null, while a missing key leaves the field untouched.
    if (const auto it = object.find("releaseNotes"); it != object.end()) {
      if (it->is_null())
        v.release_notes.set_null();
      else
        v.release_notes.emplace(it->get<std::string>());
    }
    // A date that does not parse leaves created_at as it was instead of failing the whole list.
    if (const auto created = text_of(object, "createdAt")) {
      if (auto parsed = json::parse_rfc3339(*created)) v.created_at = *parsed;
    }
    out.push_back(std::move(v));
  }
  return out;
}

// Keeps the fastest round, since interruptions by the system only ever add time. Results that run
// discards are destroyed inside the timed span.
template <class F>
double best_microseconds(int rounds, F&& run) {
  double best = 1e300;
  for (int i = 0; i < rounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::micro>(end - start).count());
  }
  return best;
}

}  // namespace

int main() {
  const std::string body = make_body(1000);
  // Both must read the same records, or the comparison means nothing.
  const auto ours = json::read_list<Version>(body);
  const auto theirs = read_with_nlohmann(body);
  // The size test comes before back() and front(), so an empty result never reaches them. The last
  // record, i = 999, is divisible by 3, so this compares a null releaseNotes.
  if (!ours || ours->size() != theirs.size() || ours->back().release_notes != theirs.back().release_notes ||
      ours->back().created_at != theirs.back().created_at || ours->front().name != theirs.front().name) {
    std::fprintf(stderr, "the two readers disagree\n");
    return 1;
  }

  constexpr int kRounds = 200;
  // Summing the sizes and printing the total keeps the results in use, so the optimizer cannot
  // drop the reads.
  size_t sink = 0;
  const double reader_us =
      best_microseconds(kRounds, [&] { sink += json::read_list<Version>(body)->size(); });
  const double nlohmann_us = best_microseconds(kRounds, [&] { sink += read_with_nlohmann(body).size(); });
  std::printf("body: %zu bytes, 1000 version records (best of %d rounds, sink %zu)\n", body.size(), kRounds,
              sink);
  std::printf("record reader:           %9.1f us\n", reader_us);
  std::printf("nlohmann::json + convert: %9.1f us\n", nlohmann_us);
  // Above 1 means the record reader was faster.
  std::printf("ratio (nlohmann / ours):  %9.2fx\n", nlohmann_us / reader_us);
  return 0;
}

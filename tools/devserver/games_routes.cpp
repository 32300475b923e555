// Sample versions, version histories, manifests and file downloads of the sample games, so
// the launcher can list and install a real version against the development server.
#include <openssl/evp.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "replies.hpp"
#include "routes.hpp"

namespace quorvel::devserver {

namespace {

// Each file is held whole in memory next to its digest, so the manifest route and the download
// route answer from the same data and cannot disagree.
struct SampleFile {
  std::string name;
  std::string bytes;
  // Lowercase hex of the digest over bytes, 64 characters; file() fills it, so later changes to
  // bytes would leave it stale.
  std::string sha256;
};

// version() fills this aggregate by position, so reordering the fields means reordering its
// initializer too. The first entry of files must be the start script, because version_json()
// reports that one as the launch executable.
struct SampleVersion {
  int64_t id;
  int64_t game_id;
  std::string game_slug;
  std::string name;
  // Key for both manifest routes, built as game slug, hyphen and name, for example
  // "moorland-0.9.0". It must be unique and free of slashes, since the file route matches it as a
  // single path segment.
  std::string slug;
  std::string channel;
  std::string created_at;
  std::string release_notes;
  std::vector<SampleFile> files;
};

std::string sha256_hex(const std::string& bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  for (unsigned int i = 0; i < length; ++i) {
    // High nibble first, then low: the byte 0x3c becomes "3c". The digest is unsigned, so the
    // shift cannot give a negative index.
    out += hex[digest[i] >> 4];
    out += hex[digest[i] & 0x0f];
  }
  return out;
}

// Deterministic filler, large enough that an installation shows progress.
std::string world_data(uint64_t seed, size_t size) {
  std::string out(size, '\0');
  // The xorshift steps below map zero to zero forever, so the added 1 keeps a seed of 0 usable: it
  // starts with x = 1.
  uint64_t x = seed * 0x9E3779B97F4A7C15ull + 1;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    // Only the lowest byte of the 64-bit state is written, while the whole state carries over to
    // the next step.
    out[i] = static_cast<char>(x & 0xff);
  }
  return out;
}

// The digest is taken before bytes is moved into the result; moving first would hash a moved-from
// string.
SampleFile file(std::string name, std::string bytes) {
  std::string digest = sha256_hex(bytes);
  return SampleFile{std::move(name), std::move(bytes), std::move(digest)};
}

SampleVersion version(int64_t id, int64_t game_id, const std::string& game_slug, const std::string& title,
                      const std::string& name, const std::string& channel, const std::string& created_at,
                      size_t data_size) {
  SampleVersion v{id,
                  game_id,
                  game_slug,
                  name,
                  game_slug + "-" + name,
                  channel,
                  created_at,
                  "## " + name + "\n\n- Beispielversion des Entwicklungsservers",
                  {}};
  // The ticket is the player's credential for this session: the script says whether it got
  // one, never what it is. With QUORVEL_SAMPLE_REPORT set it writes what it was started with
  // to that file and plays until the file is taken away (at most a minute), so a test can see
  // the start and decide when the game ends.
  v.files.push_back(
      file("bin/" + game_slug + ".sh",
           "#!/bin/sh\n"
           "ticket=keins\n"
           "[ -n \"$QUORVEL_TICKET\" ] && ticket=vorhanden\n"
           "echo \"" +
               title + " " + name +
               " läuft (Ticket: $ticket)\"\n"
               "report=\"$QUORVEL_SAMPLE_REPORT\"\n"
               "if [ -z \"$report\" ]; then sleep 60; exit 0; fi\n"
               "printf 'QUORVEL_API_URL=%s\\nQUORVEL_TICKET=%s\\nPWD=%s\\n' \"$QUORVEL_API_URL\" \"$ticket\" "
               "\"$(pwd)\" >\"$report.tmp\" && mv \"$report.tmp\" \"$report\"\n"
               "i=0\n"
               "while [ -e \"$report\" ] && [ $i -lt 600 ]; do sleep 0.1; i=$((i + 1)); done\n"));
  // Seeding with the version id gives each version its own content and hash, yet the same ones
  // after every restart of the server.
  v.files.push_back(file("data/world.dat", world_data(static_cast<uint64_t>(id), data_size)));
  v.files.push_back(file("README.txt", title + " " + name + "\n"));
  return v;
}

// Within one game, entries must go from oldest to newest: the history route walks this list
// backwards and does not compare created_at.
std::vector<SampleVersion> make_versions() {
  return {
      version(11, 1, "sternenfall", "Sternenfall", "1.0.0", "live", "2026-10-01T12:00:00+02:00", 3'000'000),
      version(12, 1, "sternenfall", "Sternenfall", "1.1.0", "live", "2026-11-15T09:30:00+01:00", 4'500'000),
      version(13, 1, "sternenfall", "Sternenfall", "1.2.0-beta", "beta", "2026-12-10T18:00:00.250+01:00",
              5'000'000),
      version(21, 2, "moorland", "Moorland", "0.9.0", "live", "2026-12-01T08:00:00+01:00", 2'000'000),
  };
}

// The operating system and architecture are echoed from the caller and not stored, so one sample
// version serves any platform.
nlohmann::json version_json(const SampleVersion& v, const std::string& os, const std::string& architecture) {
  return {{"id", v.id},
          {"gameId", v.game_id},
          {"gameSlug", v.game_slug},
          {"name", v.name},
          {"slug", v.slug},
          {"storagePath", "versions/" + v.slug},
          {"launchExecutable", v.files.front().name},
          {"channel", v.channel},
          {"operatingSystem", os},
          {"architecture", architecture},
          {"releaseNotes", v.release_notes},
          {"createdAt", v.created_at}};
}

}  // namespace

void add_games_routes(httplib::Server& server, const Sample&) {
  // Built and hashed once, when the routes are added. Each handler captures the shared pointer,
  // which keeps the list alive after this function returns, and its constness lets requests read
  // it at the same time without a lock.
  auto versions = std::make_shared<const std::vector<SampleVersion>>(make_versions());

  // Every platform gets the same sample versions, answered in the platform it asked for.
  server.Get("/api/games/versions", [versions](const httplib::Request& req, httplib::Response& res) {
    const std::string os = req.get_param_value("os");
    const std::string architecture = req.get_param_value("architecture");
    nlohmann::json out = nlohmann::json::array();
    for (const auto& v : *versions) {
      // Without a channel parameter all versions are listed; "beta" leaves only id 13, and a
      // channel that is present but empty matches none.
      if (req.has_param("channel") && req.get_param_value("channel") != v.channel) continue;
      out.push_back(version_json(v, os, architecture));
    }
    send_json(res, out);
  });

  // The optional minus sign lets a negative id reach this handler and get its JSON 404. For game 1
  // and channel "live" the answer is id 12, then id 11.
  server.Get(R"(/api/games/(-?\d+)/versions/history)", [versions](const httplib::Request& req,
                                                                  httplib::Response& res) {
    const int64_t game_id = std::stoll(req.matches[1]);
    // Unlike in the list above, a missing channel is not a wildcard here: it reads as an empty
    // string, which equals no sample channel, so a known game yields an empty array.
    const std::string channel = req.get_param_value("channel");
    nlohmann::json out = nlohmann::json::array();
    bool known = false;
    // Newest first.
    for (auto it = versions->rbegin(); it != versions->rend(); ++it) {
      if (it->game_id != game_id) continue;
      // Set before the channel is compared, so a known game with nothing in that channel differs
      // from an unknown one: game 2 with "beta" gets an empty array, game 3 a 404.
      known = true;
      if (it->channel == channel) {
        out.push_back(version_json(*it, req.get_param_value("os"), req.get_param_value("architecture")));
      }
    }
    if (!known) {
      send_json(res, {{"error", "Game not found"}}, 404);
      return;
    }
    send_json(res, out);
  });

  server.Get("/api/manifest", [versions](const httplib::Request& req, httplib::Response& res) {
    const std::string slug = req.get_param_value("version");
    for (const auto& v : *versions) {
      if (v.slug != slug) continue;
      nlohmann::json out = nlohmann::json::array();
      for (const auto& f : v.files) {
        out.push_back({{"fileName", f.name}, {"hash", f.sha256}, {"size", f.bytes.size()}});
      }
      send_json(res, out);
      return;
    }
    send_json(res, {{"error", "Version not found"}}, 404);
  });

  server.Get(R"(/api/manifest/([^/]+)/file)",
             [versions](const httplib::Request& req, httplib::Response& res) {
               const std::string slug = req.matches[1];
               // The name comes as a query parameter because it contains slashes, as in
               // "data/world.dat", which the one-segment pattern of the route would not match.
               const std::string path = req.get_param_value("path");
               for (const auto& v : *versions) {
                 if (v.slug != slug) continue;
                 for (const auto& f : v.files) {
                   // The path is only compared with the names in the manifest and never opened on
                   // disk, so it must match one exactly.
                   if (f.name == path) {
                     res.set_content(f.bytes, "application/octet-stream");
                     return;
                   }
                 }
               }
               // Reached for an unknown version as well as for an unknown file in a known one; the
               // answer does not tell them apart.
               send_json(res, {{"error", "File not found"}}, 404);
             });
}

}  // namespace quorvel::devserver

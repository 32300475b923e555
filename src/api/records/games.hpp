/*
 * Describes the data a client needs to list games, pick a version, check its files and track play
 * time, each record with a table that maps JSON keys to members. Ids link the records: a version
 * repeats the id and slug of its game, and the start, heartbeat and stop answers share a session
 * id by which they can be matched. The structs hold data only and enforce no such link, so the
 * code that uses them must compare the ids itself.
 */
#pragma once
// Game, version, manifest, account and play-session records.
#include "api/records/record_table.hpp"

namespace quorvel::api::records {

// Only the tagline and description are Nullable; the other members are plain optionals, which
// still have to be tested before use.
struct GameResponse {
  std::optional<int64_t> id;
  std::optional<std::string> name;
  std::optional<std::string> slug;
  std::optional<std::string> cover;
  Nullable<std::string> tagline;
  Nullable<std::string> description;
  std::optional<bool> public_page;
};

// Holds both the id and the slug of its game, so it can be used without the matching GameResponse.
// It is read in lists and also nested whole in a launch authorization.
struct GameVersionResponse {
  std::optional<int64_t> id;
  std::optional<int64_t> game_id;
  std::optional<std::string> game_slug;
  std::optional<std::string> name;
  std::optional<std::string> slug;
  std::optional<std::string> storage_path;
  std::optional<std::string> launch_executable;
  // Channel, operating system and architecture are strings, not enums, so an unfamiliar value is
  // still kept as text and comparisons depend on exact spelling.
  std::optional<std::string> channel;
  std::optional<std::string> operating_system;
  std::optional<std::string> architecture;
  Nullable<std::string> release_notes;
  std::optional<DateTime> created_at;
};

// Read as a bare list, and an entry does not say which version it belongs to; the caller has to
// keep that.
struct ManifestEntry {
  std::optional<std::string> file_name;
  std::optional<std::string> hash;
  // 64-bit, so a size above 2,147,483,647 still fits.
  std::optional<int64_t> size;
};

struct LaunchAuthorizationResponse {
  std::optional<std::string> username;
  Box<GameVersionResponse> version;
};

struct CurrentUserResponse {
  std::optional<std::string> email;
  std::optional<std::string> username;
  // An absent list and an empty one are different states, and dereferencing the absent one is
  // undefined behaviour.
  List<std::string> roles;
};

struct GamePlaytime {
  std::optional<int64_t> game_id;
  std::optional<std::string> game_name;
  // 64-bit, while the duration of a single session is 32-bit; add in the wider type.
  std::optional<int64_t> total_duration_in_seconds;
};

// Wraps the list in an object with one key, unlike the game and version lists, which are bare
// arrays.
struct UserPlaytimeResponse {
  List<GamePlaytime> games;
};

// The only one of the three session answers that carries a ticket, so keep it from here if it is
// needed later.
struct StartPlaySessionResponse {
  std::optional<int64_t> session_id;
  std::optional<DateTime> start_time;
  std::optional<std::string> game_ticket;
};

struct HeartbeatResponse {
  std::optional<int64_t> session_id;
  std::optional<DateTime> timestamp;
  // Whole seconds: 5,400 stands for one and a half hours.
  std::optional<int32_t> duration_in_seconds;
};

struct StopPlaySessionResponse {
  std::optional<int64_t> session_id;
  std::optional<DateTime> end_time;
  std::optional<int32_t> duration_in_seconds;
};

}  // namespace quorvel::api::records

namespace quorvel::api {

// The quoted key is the JSON name and the second argument is the C++ member. Renaming public_page
// therefore leaves the JSON alone, while editing "publicPage" changes which key is matched.
QUORVEL_RECORD(GameResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("name", name),
               QUORVEL_FIELD("slug", slug), QUORVEL_FIELD("cover", cover), QUORVEL_FIELD("tagline", tagline),
               QUORVEL_FIELD("description", description), QUORVEL_FIELD("publicPage", public_page))
QUORVEL_RECORD(GameVersionResponse, QUORVEL_FIELD("id", id), QUORVEL_FIELD("gameId", game_id),
               QUORVEL_FIELD("gameSlug", game_slug), QUORVEL_FIELD("name", name), QUORVEL_FIELD("slug", slug),
               QUORVEL_FIELD("storagePath", storage_path),
               QUORVEL_FIELD("launchExecutable", launch_executable), QUORVEL_FIELD("channel", channel),
               QUORVEL_FIELD("operatingSystem", operating_system),
               QUORVEL_FIELD("architecture", architecture), QUORVEL_FIELD("releaseNotes", release_notes),
               QUORVEL_FIELD("createdAt", created_at))
QUORVEL_RECORD(ManifestEntry, QUORVEL_FIELD("fileName", file_name), QUORVEL_FIELD("hash", hash),
               QUORVEL_FIELD("size", size))
QUORVEL_RECORD(LaunchAuthorizationResponse, QUORVEL_FIELD("username", username),
               QUORVEL_FIELD("version", version))
QUORVEL_RECORD(CurrentUserResponse, QUORVEL_FIELD("email", email), QUORVEL_FIELD("username", username),
               QUORVEL_FIELD("roles", roles))
QUORVEL_RECORD(GamePlaytime, QUORVEL_FIELD("gameId", game_id), QUORVEL_FIELD("gameName", game_name),
               QUORVEL_FIELD("totalDurationInSeconds", total_duration_in_seconds))
QUORVEL_RECORD(UserPlaytimeResponse, QUORVEL_FIELD("games", games))
QUORVEL_RECORD(StartPlaySessionResponse, QUORVEL_FIELD("sessionId", session_id),
               QUORVEL_FIELD("startTime", start_time), QUORVEL_FIELD("gameTicket", game_ticket))
QUORVEL_RECORD(HeartbeatResponse, QUORVEL_FIELD("sessionId", session_id),
               QUORVEL_FIELD("timestamp", timestamp), QUORVEL_FIELD("durationInSeconds", duration_in_seconds))
QUORVEL_RECORD(StopPlaySessionResponse, QUORVEL_FIELD("sessionId", session_id),
               QUORVEL_FIELD("endTime", end_time), QUORVEL_FIELD("durationInSeconds", duration_in_seconds))

}  // namespace quorvel::api

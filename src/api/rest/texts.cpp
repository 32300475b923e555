/*
 * Maps a failed call to the one German sentence the player sees, with one function per area of the
 * API. Each looks at the HTTP status first and, where one status has several causes, searches the
 * server's text for a marker. What an area does not handle itself falls through to a general
 * function: polls and feedback to api_error_text, the forum to public_error_text except for 401.
 */
#include "api/rest/texts.hpp"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace quorvel::api::rest {

namespace {

constexpr std::string_view kTextEmptyOrTooLong = "Der Text ist leer oder zu lang.";
constexpr std::string_view kNoAccess = "Du hast keinen Zugriff auf dieses Spiel.";
constexpr std::string_view kDailyLimit =
    "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben.";

struct Marker {
  std::string_view marker;  // empty: taken when no earlier marker matched
  std::string_view text;
};

// The search is case-sensitive and the first hit wins, so list order is priority. An empty marker
// matches at once and must come last; each list in these functions ends with one, so the empty
// result below is not reached from them.
std::string first_marker(const std::string& haystack, std::initializer_list<Marker> markers) {
  for (const auto& m : markers) {
    if (m.marker.empty() || haystack.find(m.marker) != std::string::npos) return std::string(m.text);
  }
  return {};
}

}  // namespace

std::string api_error_text(ErrorObject failure) {
  // The pointer is null when the failure carries no API status; such a failure keeps its own text.
  if (const auto* s = failure.api_status_error(); s != nullptr && s->status == 401) {
    return std::string(kSessionExpiredText);
  }
  return failure.text();
}

std::string poll_error_text(ErrorObject failure) {
  const ApiStatusError* s = failure.api_status_error();
  if (s == nullptr) return api_error_text(std::move(failure));
  // Text and status are read before the failure is moved on in the default branch; nothing may use
  // them after that move.
  const std::string& text = failure.text();
  switch (s->status) {
    case 400:
      // A 400 whose text contains "Unknown answer" passes over the first two markers and asks the
      // player to choose again; a text with none of the markers gives "Wähle eine Antwort.".
      return first_marker(
          text, {{"Comment must not exceed", "Der Text ist zu lang, höchstens 500 Zeichen."},
                 {"no comment", "Diese Umfrage nimmt keinen Text mehr an."},
                 {"Unknown answer", "Die Antworten haben sich gerade geändert. Wähle bitte noch einmal."},
                 {"", "Wähle eine Antwort."}});
    case 403:
      return std::string(kNoAccess);
    case 404:
      return "Diese Umfrage gibt es nicht mehr.";
    case 409:
      return first_marker(text, {{"answered", "Du hast schon geantwortet, vielleicht im Spiel."},
                                 {"", "Die Umfrage ist gerade zu Ende gegangen."}});
    default:
      return api_error_text(std::move(failure));
  }
}

std::string forum_error_text(ErrorObject failure) {
  const ApiStatusError* s = failure.api_status_error();
  if (s == nullptr) return public_error_text(std::move(failure));
  const std::string& text = failure.text();
  switch (s->status) {
    case 400:
      return first_marker(
          text, {{"Own posts", "Eigene Beiträge kannst du nicht melden."}, {"", kTextEmptyOrTooLong}});
    // Needs its own case: the default branch would give the connection text, and the session text
    // would be lost.
    case 401:
      return api_error_text(std::move(failure));
    case 403:
      // A text with both "blocked" and "author" reports the block, because that marker stands
      // first.
      return first_marker(text, {{"blocked", "Dein Konto ist im Forum gesperrt. Lesen kannst du weiter."},
                                 {"author", "Das kann nur, wer den Beitrag geschrieben hat."},
                                 {"", "Schreiben und abstimmen können nur die Tester des Spiels."}});
    case 404:
      return "Diesen Beitrag gibt es nicht mehr.";
    case 409:
      return first_marker(
          text, {{"locked", "Das Thema ist geschlossen. Neue Antworten schreibt nur noch das Team."},
                 {"closed", "Auf dieses Thema kann niemand mehr antworten."},
                 {"", "Dieser Beitrag kann nicht mehr geändert werden."}});
    case 429:
      return std::string(kDailyLimit);
    default:
      return public_error_text(std::move(failure));
  }
}

std::string feedback_error_text(ErrorObject failure) {
  const ApiStatusError* s = failure.api_status_error();
  if (s != nullptr) {
    switch (s->status) {
      case 400:
        return std::string(kTextEmptyOrTooLong);
      case 403:
        return std::string(kNoAccess);
      case 404:
        return "Dieses Feedback wurde nicht gefunden.";
      case 429:
        return std::string(kDailyLimit);
      default:
        // Other statuses leave the switch and share the exit with failures that have no status, so
        // a 401 still gives the session text.
        break;
    }
  }
  return api_error_text(std::move(failure));
}

std::string public_error_text(ErrorObject failure) {
  if (const auto* s = failure.api_status_error(); s != nullptr && s->status == 404) {
    return "Das gibt es nicht mehr, vielleicht hat das Team es gerade ausgeblendet.";
  }
  // The player gets only a general sentence, so the full cause goes to stderr. The line is built
  // whole and written with one call, so that output from other threads does not split it.
  const std::string line = "Public page request failed: " + failure.full_text() + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
  return "Konnte nicht geladen werden. Prüfe die Verbindung und versuch es später noch einmal.";
}

}  // namespace quorvel::api::rest

// The player's texts: status first, then markers in their order, then the fallbacks.
#include <gtest/gtest.h>

#include <functional>

#include "api/rest/texts.hpp"

namespace quorvel::api::rest {
namespace {

// Builds the error an API answer with this status would give. An empty body leaves out the part
// after the reason, as the 599 case shows: the text stops at the status, with no trailing colon.
ErrorObject refused(uint16_t status, std::string_view body = "") {
  return ErrorObject(make_api_status_error(status, body));
}

// A failure without any HTTP status. The second argument lists the causes, which the log line
// appends after the message.
ErrorObject transport() { return ErrorObject("error in transport: refused", {"refused"}); }

// Expected for 401 from the api, poll, forum and feedback mappers whatever the body says. The
// public mapper has no session text and answers 401 with kConnection.
constexpr const char* kSession = "Sitzung abgelaufen. Bitte melde dich erneut an.";
constexpr const char* kConnection =
    "Konnte nicht geladen werden. Prüfe die Verbindung und versuch es später noch einmal.";
constexpr const char* kGone = "Das gibt es nicht mehr, vielleicht hat das Team es gerade ausgeblendet.";

// One row of a table. `failure` is a factory rather than a ready error, so that each row builds
// its own ErrorObject and can hand it to the mapper by value; std::function takes the lambdas and
// `transport` alike.
struct Case {
  std::function<ErrorObject()> failure;
  std::string text;
  // Rows that leave this out assert that the log line is absent.
  bool logs = false;  // writes the "Public page request failed: " line
};

// Runs each row through the mapper with stderr captured around that single call, so a log line is
// charged to the row that wrote it. The row index in the failure output is counted from 0.
void check(const char* name, std::string (*mapper)(ErrorObject), const std::vector<Case>& cases) {
  for (size_t i = 0; i < cases.size(); ++i) {
    ::testing::internal::CaptureStderr();
    const std::string text = mapper(cases[i].failure());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(text, cases[i].text) << name << " case " << i;
    // Compared as two booleans, so a missing line and an unexpected one both fail. Only the prefix
    // is checked here; the full line is checked once in PublicPages.
    EXPECT_EQ(err.starts_with("Public page request failed: "), cases[i].logs) << name << " case " << i << err;
  }
}

// The general mapper replaces only the 401 text. Everything else passes through as the error's own
// message, including errors that have no status at all.
TEST(ErrorTexts, General) {
  check("api", api_error_text,
        {
            {[] { return refused(401, "Own posts blocked"); }, kSession},
            {[] { return refused(500, "boom"); },
             "API request failed with status 500 Internal Server Error: boom"},
            {[] { return refused(599); }, "API request failed with status 599 <unknown status code>"},
            {transport, "error in transport: refused"},
            {[] { return ErrorObject("Game response is missing an id"); }, "Game response is missing an id"},
        });
}

// Bodies holding two markers pin the order of the checks. "Comment must not exceed 500; no
// comment" gives the length text, and "no comment / Unknown answer" gives the no-text one. The
// status comes before that: 403 with "answered" and 401 with "no comment" ignore their bodies. For
// 409, a capitalised "Answered" does not count as the marker and falls to the text for an ended
// poll.
TEST(ErrorTexts, Polls) {
  check("poll", poll_error_text,
        {
            {[] { return refused(400, "Comment must not exceed 500; no comment"); },
             "Der Text ist zu lang, höchstens 500 Zeichen."},
            {[] { return refused(400, "no comment / Unknown answer"); },
             "Diese Umfrage nimmt keinen Text mehr an."},
            {[] { return refused(400, "Unknown answer"); },
             "Die Antworten haben sich gerade geändert. Wähle bitte noch einmal."},
            {[] { return refused(400); }, "Wähle eine Antwort."},
            {[] { return refused(403, "answered"); }, "Du hast keinen Zugriff auf dieses Spiel."},
            {[] { return refused(404); }, "Diese Umfrage gibt es nicht mehr."},
            {[] { return refused(409, "already answered"); },
             "Du hast schon geantwortet, vielleicht im Spiel."},
            {[] { return refused(409, "Answered"); }, "Die Umfrage ist gerade zu Ende gegangen."},
            {[] { return refused(401, "no comment"); }, kSession},
            {[] { return refused(405); }, "API request failed with status 405 Method Not Allowed"},
            {transport, "error in transport: refused"},
        });
}

// For 403, "author blocked" shows that the lower-case blocked marker beats the author marker,
// while "Blocked; not the author" falls to the author text because of its capital B. For 409,
// "closed and locked" shows locked winning over closed. Statuses without a text of their own, such
// as 500 and 405, end in the connection text and are logged, unlike in the poll and feedback
// mappers.
TEST(ErrorTexts, Forum) {
  check("forum", forum_error_text,
        {
            {[] { return refused(400, "Own posts cannot be reported"); },
             "Eigene Beiträge kannst du nicht melden."},
            {[] { return refused(400); }, "Der Text ist leer oder zu lang."},
            {[] { return refused(401, "blocked"); }, kSession},
            {[] { return refused(403, "author blocked"); },
             "Dein Konto ist im Forum gesperrt. Lesen kannst du weiter."},
            {[] { return refused(403, "Blocked; not the author"); },
             "Das kann nur, wer den Beitrag geschrieben hat."},
            {[] { return refused(403, "Blocked"); },
             "Schreiben und abstimmen können nur die Tester des Spiels."},
            {[] { return refused(404, "locked"); }, "Diesen Beitrag gibt es nicht mehr."},
            {[] { return refused(409, "closed and locked"); },
             "Das Thema ist geschlossen. Neue Antworten schreibt nur noch das Team."},
            {[] { return refused(409, "closed"); }, "Auf dieses Thema kann niemand mehr antworten."},
            {[] { return refused(409); }, "Dieser Beitrag kann nicht mehr geändert werden."},
            {[] { return refused(429); },
             "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben."},
            {[] { return refused(500); }, kConnection, true},
            {[] { return refused(404 + 1); }, kConnection, true},
            {transport, kConnection, true},
        });
}

// The 400 row carries the forum's "Own posts" marker and still gets the plain length text, so
// markers of one mapper do not leak into another. An unlisted status such as 409 falls back to the
// general API text with its body, and nothing is logged.
TEST(ErrorTexts, Feedback) {
  check("feedback", feedback_error_text,
        {
            {[] { return refused(400, "Own posts"); }, "Der Text ist leer oder zu lang."},
            {[] { return refused(403); }, "Du hast keinen Zugriff auf dieses Spiel."},
            {[] { return refused(404); }, "Dieses Feedback wurde nicht gefunden."},
            {[] { return refused(429); },
             "Für heute ist das Limit erreicht. Morgen kannst du wieder schreiben."},
            {[] { return refused(401); }, kSession},
            {[] { return refused(409, "x"); }, "API request failed with status 409 Conflict: x"},
            {transport, "error in transport: refused"},
        });
}

// Only 404 has a text of its own here. Other failures get the connection text, and their details
// go to stderr alone.
TEST(ErrorTexts, PublicPages) {
  check("public", public_error_text,
        {
            {[] { return refused(404, "gone"); }, kGone},
            {[] { return refused(401); }, kConnection, true},
            {transport, kConnection, true},
        });
  ::testing::internal::CaptureStderr();
  // The returned text is dropped because only the log matters here. The line is the prefix, the
  // message "error in transport: refused", then ": " and the cause "refused", which is why that
  // word appears twice.
  public_error_text(transport());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Public page request failed: error in transport: refused: refused\n");
}

}  // namespace
}  // namespace quorvel::api::rest

#pragma once
// The exact texts of signing in, in one place so they can be read side by side; tests
// compare them byte for byte.
#include <string_view>

namespace quorvel::account {

// The page the browser shows after the redirect.
inline constexpr std::string_view kPageSuccess =
    "Anmeldung abgeschlossen. Du kannst dieses Fenster schließen.";
inline constexpr std::string_view kPageFailure =
    "Anmeldung fehlgeschlagen. Bitte versuche es im Launcher erneut.";
inline constexpr std::string_view kPageNotFound = "Nicht gefunden.";

// The login's outcome in the launcher.
inline constexpr std::string_view kInvalidCallback = "Ungültige Antwort vom Anmeldeserver.";
inline constexpr std::string_view kLoginFailedPrefix = "Anmeldung fehlgeschlagen: ";
inline constexpr std::string_view kLoginStartFailedPrefix = "Anmeldung konnte nicht gestartet werden: ";
inline constexpr std::string_view kBrowserNotOpenedPrefix = "Browser konnte nicht geöffnet werden: ";
inline constexpr std::string_view kNoOpener = "Browser konnte nicht geöffnet werden: kein Opener";
inline constexpr std::string_view kLoginCancelled = "Anmeldung abgebrochen.";
inline constexpr std::string_view kLoginTimedOut =
    "Zeitüberschreitung bei der Anmeldung. Bitte starte sie neu.";
inline constexpr std::string_view kServerUnreachable = "Anmeldeserver nicht erreichbar";
inline constexpr std::string_view kTokenUnreadable = "Antwort des Anmeldeservers konnte nicht gelesen werden";
inline constexpr std::string_view kNoSystemRandom = "Zufallszahlen des Systems nicht verfügbar";

// Logging out: the token goes whatever the server answered.
inline constexpr std::string_view kLogoutFailedWarning = "Warnung: Abmelden am Server fehlgeschlagen: ";

// A server address the player gave, and what they can put right in it.
inline constexpr std::string_view kInvalidServerAddressPrefix = "Ungültige Server-Adresse: ";
inline constexpr std::string_view kAddressBadScheme =
    "sie muss mit http:// oder https:// und dem Servernamen beginnen";
inline constexpr std::string_view kAddressBadHost = "der Servername fehlt oder enthält unzulässige Zeichen";
inline constexpr std::string_view kAddressBadPort = "die Portnummer muss eine Zahl von 0 bis 65535 sein";
inline constexpr std::string_view kAddressBadLogin =
    "Benutzername oder Passwort in der Adresse sind ungültig";
inline constexpr std::string_view kAddressControlCharacters = "sie enthält Steuerzeichen";

}  // namespace quorvel::account

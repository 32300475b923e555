#pragma once
// The exact texts of updating the launcher itself (feed, download, signature, install), in
// one place so they can be read side by side; tests compare them byte for byte.
#include <string_view>

namespace quorvel::update {

// The feed.
inline constexpr std::string_view kFeedUnreachablePrefix = "Update-Feed nicht erreichbar: ";
inline constexpr std::string_view kFeedInvalidPrefix = "Update-Feed ungültig: ";
inline constexpr std::string_view kFeedNoPackagePrefix = "Update-Feed enthält kein Paket für ";
inline constexpr std::string_view kInvalidAddressPrefix = "ungültige Adresse: ";
inline constexpr std::string_view kUnsafeAddressPrefix = "unsichere Adresse abgelehnt (nur https): ";
inline constexpr std::string_view kSelfUpdateOffWarning = "Warnung: Selbst-Update abgeschaltet: ";

// The download.
// Followed by the transfer's cause, or by "HTTP " and the status.
inline constexpr std::string_view kDownloadFailedPrefix = "Download fehlgeschlagen: ";
inline constexpr std::string_view kPackageNotCreatedPrefix = "Paket konnte nicht angelegt werden: ";
inline constexpr std::string_view kPackageNotSavedPrefix = "Paket konnte nicht gespeichert werden: ";
inline constexpr std::string_view kPackageNotSealedPrefix = "Paket konnte nicht versiegelt werden: ";
// Followed by the limit and " Bytes".
inline constexpr std::string_view kPackageTooLargePrefix = "Paket abgelehnt: größer als ";
// Followed by the announced length and " Bytes)".
inline constexpr std::string_view kPackageLongerThanAnnouncedPrefix =
    "Paket abgelehnt: länger als angekündigt (";
// Followed by the limit and " Bytes erlaubt".
inline constexpr std::string_view kPlainSignatureTooLargePrefix =
    "Signatur abgelehnt: die Signatur ohne Vorab-Hash ist nur für Pakete bis ";

// The signature.
inline constexpr std::string_view kPackageNotReadPrefix = "Paket konnte nicht gelesen werden: ";
inline constexpr std::string_view kChecksumFailed = "Prüfsumme fehlgeschlagen";
inline constexpr std::string_view kNotBase64 = "kein gültiges Base64";
inline constexpr std::string_view kKeyLinesMissing =
    "kein minisign-Schlüssel: erwartet werden eine Kommentarzeile und eine Schlüsselzeile";
inline constexpr std::string_view kKeyNotEd25519 =
    "kein minisign-Schlüssel: die Schlüsselzeile ist kein Ed25519-Schlüssel";
inline constexpr std::string_view kNoBuiltInKey = "kein öffentlicher Schlüssel eingebaut";
inline constexpr std::string_view kBuiltInKeyPrefix = "der öffentliche Schlüssel ist ";
inline constexpr std::string_view kSignatureInvalidPrefix = "Signatur ungültig: ";
inline constexpr std::string_view kSignatureNotFourLines = "erwartet werden vier Zeilen";
inline constexpr std::string_view kSignatureNoComment = "Kommentarzeile fehlt";
inline constexpr std::string_view kSignatureLineIncomplete = "die Signaturzeile ist unvollständig";
inline constexpr std::string_view kSignatureUnknownAlgorithm = "unbekanntes Verfahren";
inline constexpr std::string_view kGlobalSignatureIncomplete = "die globale Signatur ist unvollständig";
inline constexpr std::string_view kSignedByOtherKey =
    "Signatur ungültig: das Paket ist mit einem anderen Schlüssel signiert";
inline constexpr std::string_view kSignatureMismatch =
    "Signatur ungültig: das Paket passt nicht zur Signatur";
inline constexpr std::string_view kBlake2bUnavailable = "BLAKE2b-512 nicht verfügbar";
inline constexpr std::string_view kBlake2bFailed = "BLAKE2b-512 fehlgeschlagen";
inline constexpr std::string_view kTrustedCommentChanged =
    "Signatur ungültig: der signierte Kommentar wurde verändert";

// What the signed comment must name: "Signatur gehört zu Version 0.0.1, nicht 99.0.0".
inline constexpr std::string_view kSignedForVersionPrefix = "Signatur gehört zu Version ";
inline constexpr std::string_view kSignedForVersionInfix = ", nicht ";
// Followed by the feed's version.
inline constexpr std::string_view kSignedForNoVersionPrefix = "Signatur nennt keine Version, erwartet wird ";
// Followed by the platform key the package was chosen under and ")".
inline constexpr std::string_view kSignedForOtherPackagePrefix = "Signatur gehört nicht zu diesem Paket (";
// "Version 0.12.0 ist nicht neuer als die laufende Version 0.12.0".
inline constexpr std::string_view kNotNewerPrefix = "Version ";
inline constexpr std::string_view kNotNewerInfix = " ist nicht neuer als die laufende Version ";

// The install.
inline constexpr std::string_view kNoSelfUpdate = "Diese Installation aktualisiert sich nicht selbst.";
inline constexpr std::string_view kAppImageNotReplaced = "AppImage konnte nicht ersetzt werden";
inline constexpr std::string_view kAppImagePathNotAbsolute = ": APPIMAGE nennt keinen absoluten Pfad";
// After kAppImageNotReplaced, ": " and the path.
inline constexpr std::string_view kAppImageNotAFileSuffix = " ist keine Datei";
inline constexpr std::string_view kInstallNotStartedPrefix = "Installation konnte nicht gestartet werden (";
inline constexpr std::string_view kInstallNotFollowed = "Installation nicht verfolgbar";
inline constexpr std::string_view kInstallNotPermitted =
    "Installation abgebrochen: keine Berechtigung erteilt";
inline constexpr std::string_view kInstallFailedPrefix = "Installation fehlgeschlagen: ";
inline constexpr std::string_view kDpkgFailedPrefix = "Installation fehlgeschlagen: dpkg endete mit Code ";
// Quitting lets no install begin, and waits for the one under way (on the console).
inline constexpr std::string_view kInstallNotBegunQuitting =
    "Installation nicht begonnen: der Launcher wird beendet";
inline constexpr std::string_view kQuitWaitsForInstall =
    "Warnung: Das Update wird noch installiert: der Launcher beendet sich, sobald es fertig ist.";

// At start-up, followed by the path, ": " and the cause.
inline constexpr std::string_view kLeftoverNotRemovedPrefix =
    "Warnung: Reste eines Updates konnten nicht entfernt werden: ";

}  // namespace quorvel::update

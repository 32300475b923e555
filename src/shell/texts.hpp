#pragma once
// The exact texts the shell shows itself (tray menu, close box, the box for a page that
// died, the updater's refusals), in one place so they can be read side by side; tests
// compare them byte for byte.
#include <string_view>

namespace quorvel::shell {

// The tray.
inline constexpr std::string_view kTrayShowText = "Öffnen";
inline constexpr std::string_view kTrayQuitText = "Beenden";
inline constexpr std::string_view kTrayWarning = "Warnung: Tray-Icon konnte nicht erstellt werden: ";

// The close box the shell shows itself when the page cannot take the close request.
inline constexpr std::string_view kCloseDialogTitle = "Launcher schließen?";
inline constexpr std::string_view kCloseDialogMessage =
    "Soll der Launcher beendet oder in den Tray minimiert werden?";
inline constexpr std::string_view kCloseDialogQuit = "Beenden";
inline constexpr std::string_view kCloseDialogToTray = "In Tray minimieren";

// A link on the page that the system browser could not open: the opener's reason follows.
inline constexpr std::string_view kLinkNotOpenedWarning = "Warnung: ";

// The box that names a page that died twice in a row; its first button reloads, its second
// quits.
inline constexpr std::string_view kPageFailedTitle = "Quorvel Game Launcher";
inline constexpr std::string_view kPageFailedReload = "Neu laden";
inline constexpr std::string_view kPageFailedQuit = "Beenden";
inline constexpr std::string_view kPageFailedTwice =
    "Die Oberfläche des Launchers ist zweimal kurz nacheinander ausgefallen. ";
inline constexpr std::string_view kWebProcessOutOfMemory =
    "Der Webprozess hat sein Speicherlimit überschritten.";
inline constexpr std::string_view kWebProcessEnded = "Der Webprozess wurde beendet.";
inline constexpr std::string_view kWebProcessCrashed = "Der Webprozess ist abgestürzt.";

// The restart after an update. The failure is followed by the program and the cause.
inline constexpr std::string_view kRestartFailedPrefix = "Neustart fehlgeschlagen: ";
inline constexpr std::string_view kSingleInstanceNotReclaimedWarning =
    "Warnung: Einzelinstanz-Sperre nach fehlgeschlagenem Neustart nicht zurückerhalten: ";

// The updater.
inline constexpr std::string_view kUpdateNotFound = "Update nicht gefunden: erneut prüfen";
inline constexpr std::string_view kUpdateRunning = "Das Update läuft bereits.";

}  // namespace quorvel::shell

#pragma once
// The exact texts of the application's start-up, configuration and download folder, in one
// place so they can be read side by side; tests compare them byte for byte.
#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel::app {

// The configuration file.
inline constexpr std::string_view kConfigReadFailedPrefix =
    "Konfigurationsdatei konnte nicht gelesen werden: ";
inline constexpr std::string_view kConfigSaveFailedPrefix = "Konfiguration konnte nicht gespeichert werden: ";
inline constexpr std::string_view kConfigFolderFailedPrefix =
    "Konfigurationsordner konnte nicht erstellt werden: ";
inline constexpr std::string_view kConfigSerializeFailedPrefix =
    "Konfiguration konnte nicht serialisiert werden: ";
// Why config.json was not read where the system reported no error of its own.
inline constexpr std::string_view kConfigNotRegularFile = "keine reguläre Datei";
inline std::string config_too_large_text(size_t limit) {
  return "größer als " + std::to_string(limit) + " Bytes";
}

// Start-up's warnings: it goes on with the defaults.
inline constexpr std::string_view kConfigFolderFailedWarning =
    "Warnung: Konfigurationsordner konnte nicht erstellt werden: ";
inline constexpr std::string_view kConfigLoadFailedWarning =
    "Warnung: Konfiguration konnte nicht geladen werden: ";
inline constexpr std::string_view kConfigSaveFailedWarning =
    "Warnung: Konfiguration konnte nicht gespeichert werden: ";
inline constexpr std::string_view kUnreadableConfigNotKept =
    "Die unlesbare Konfiguration konnte nicht gesichert werden: ";
inline constexpr std::string_view kStoredDownloadDirInvalidWarning =
    "Warnung: Gespeichertes Download-Verzeichnis ist ungültig: ";
inline constexpr std::string_view kStoredDownloadDirFailedWarning =
    "Warnung: Gespeichertes Download-Verzeichnis konnte nicht erstellt werden: ";
inline constexpr std::string_view kDefaultDownloadDirFailedWarning =
    "Warnung: Standard-Download-Verzeichnis konnte nicht erstellt werden: ";
inline constexpr std::string_view kFallbackDownloadDirWarning =
    "Warnung: Fallback-Download-Verzeichnis konnte nicht validiert werden";

// The download folder the player chooses.
inline constexpr std::string_view kInvalidDownloadDir =
    "Das ausgewählte Download-Verzeichnis ist kein gültiger Speicherort";
inline constexpr std::string_view kDownloadDirFailedPrefix =
    "Download-Verzeichnis konnte nicht erstellt werden: ";
inline constexpr std::string_view kDownloadDirUnvalidatedPrefix =
    "Download-Verzeichnis konnte nicht validiert werden: ";

// Start-up's own failures: the launcher cannot run without these.
inline constexpr std::string_view kSingleInstanceUnavailableWarning =
    "Warnung: Einzelinstanz-Sperre nicht verfügbar: ";
inline constexpr std::string_view kRuntimeFailedPrefix =
    "Asynchrone Laufzeitumgebung konnte nicht erstellt werden: ";
inline constexpr std::string_view kRunFailedPrefix = "Anwendung konnte nicht ausgeführt werden: ";

// A fault inside a command's handler (a bug); the page still gets its one answer.
inline constexpr std::string_view kHandlerFaultPrefix = "Interner Fehler: ";

inline constexpr std::string_view kContextFailed =
    "Der generierte Anwendungskontext ist bei der Erstellung fehlgeschlagen";

}  // namespace quorvel::app

#pragma once
// The exact texts of installing, verifying and playing games, in one place so they can be
// read side by side; tests compare them byte for byte.
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::games {

// Launching.
inline constexpr std::string_view kNotInstalledText = "Spiel ist nicht installiert";
inline constexpr std::string_view kAlreadyRunningText = "Das Spiel läuft bereits";
inline constexpr std::string_view kNoVersionText = "Launch authorization response did not include a version";
inline constexpr std::string_view kNoSessionIdText = "Start session response did not include a sessionId";
inline constexpr std::string_view kStartFailedPrefix = "Spielprozess konnte nicht gestartet werden: ";

// The manifest and the names it gives.
inline constexpr std::string_view kInvalidManifest = "Manifest ist ungültig";
inline constexpr std::string_view kEmptyManifest = "Manifest ist leer";
inline constexpr std::string_view kInvalidVersionName = "Manifest enthält einen ungültigen Versionsnamen";
inline constexpr std::string_view kInvalidFilePath = "Manifest enthält einen ungültigen Dateipfad";

// Installing.
inline constexpr std::string_view kAlreadyInstalling = "Diese Version wird bereits installiert.";
// Version folders are named after the version alone, so two games can name the same folder.
inline constexpr std::string_view kFolderOfAnotherGame =
    "Der Ordner dieser Version gehört bereits zu einem anderen Spiel.";
inline constexpr std::string_view kSaveFailed = "Spieldatei konnte nicht gespeichert werden: ";
inline constexpr std::string_view kDownloadDirFailedPrefix =
    "Download-Verzeichnis konnte nicht erstellt werden: ";
inline constexpr std::string_view kFailedDownloadNotRemovedPrefix =
    "Abgebrochener Download konnte nicht entfernt werden: ";
inline constexpr std::string_view kFailedDownloadNotRemovedWarning =
    "Warnung: Abgebrochener Download konnte nicht entfernt werden: ";
inline constexpr std::string_view kBackupNotRemovedPrefix = "Alte Sicherung konnte nicht entfernt werden: ";
inline constexpr std::string_view kPreviousNotReplacedPrefix =
    "Vorherige Installation konnte nicht ersetzt werden: ";
inline constexpr std::string_view kNotActivatedPrefix = "Installation konnte nicht aktiviert werden: ";
// Something took the download away before the swap: nothing of it is moved in.
inline constexpr std::string_view kStagingReplaced =
    "Installation konnte nicht aktiviert werden: Der Download-Ordner wurde während der Installation "
    "entfernt oder ersetzt";
inline std::string staged_file_replaced_text(const std::string& file_name) {
  return "Installation konnte nicht aktiviert werden: " + file_name +
         " wurde während der Installation entfernt oder ersetzt";
}

// Start-up's removal of what interrupted installations left under ".staging".
inline std::string leftover_not_removed_warning(const std::string& path, const std::string& reason) {
  return "Warnung: Rest einer abgebrochenen Installation " + path +
         " konnte nicht entfernt werden: " + reason;
}

inline std::string previous_version_not_removed_warning(const std::string& folder,
                                                        const std::string& reason) {
  return "Warnung: Vorherige Version " + folder + " konnte nicht entfernt werden: " + reason;
}

// Verifying.
inline std::string unexpected_size_text(const std::string& file_name, int64_t received, int64_t expected) {
  return file_name + " hat eine unerwartete Größe (" + std::to_string(received) + " statt " +
         std::to_string(expected) + " Bytes)";
}
inline std::string checksum_mismatch_text(const std::string& file_name) {
  return "Prüfsumme von " + file_name + " stimmt nicht mit dem Manifest überein";
}

// The play session.
inline std::string session_not_stopped_warning(int64_t session_id, const std::string& cause) {
  return "Warnung: Spielsitzung " + std::to_string(session_id) + " konnte nicht beendet werden: " + cause;
}
inline std::string heartbeat_failed_warning(int64_t session_id, const std::string& cause) {
  return "Warnung: Heartbeat für Sitzung " + std::to_string(session_id) + " fehlgeschlagen: " + cause;
}

// Retrying a session call, and why a folder is not removed as the previous version.
inline std::string retry_warning(int attempt, const std::string& cause) {
  return "Warnung: Versuch " + std::to_string(attempt) + " fehlgeschlagen, wiederhole: " + cause;
}
inline constexpr std::string_view kNotAVersionFolder = "der Ordner ist keine installierte Version";

// Quitting: app_quit without the application handle could end nothing.
inline constexpr std::string_view kNoApplication = "Die Anwendung ist nicht erreichbar";

}  // namespace quorvel::games

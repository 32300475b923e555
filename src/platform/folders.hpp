#pragma once
// Where this platform keeps the launcher's per-user files.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::platform {

// $XDG_CONFIG_HOME/quorvelclient (default ~/.config/quorvelclient); none when neither the
// per-user configuration nor the data base folder can be determined.
std::optional<std::filesystem::path> app_config_dir();

// $XDG_DATA_HOME/quorvelclient (default ~/.local/share/quorvelclient), with the same rule.
std::optional<std::filesystem::path> app_data_dir();

// $TMPDIR, else /tmp.
std::filesystem::path temp_dir();

// A folder a download directory may never lie in, except below one of the folders where
// users' data lives on common systems.
struct ProtectedFolder {
  std::string folder;
  std::vector<std::string> allowed_below;
};

// In the order they are checked: the system folders of this platform, then the Windows
// ones where the environment names them.
std::vector<ProtectedFolder> protected_folders();

// realpath: absolute, links resolved; the path must exist.
std::optional<std::filesystem::path> canonical_path(const std::filesystem::path& path, std::error_code& ec);

}  // namespace quorvel::platform

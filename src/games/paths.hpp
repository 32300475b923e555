#pragma once
// Server-given names (version names, manifest file names, the launch executable) reduced
// to plain relative parts. The rules are the Windows ones on every platform, so "/" and
// "\" both separate and a name such as "..\x" cannot pass as one file name here.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "games/texts.hpp"

namespace quorvel::games {

// What a version's folder name takes on beside it in ".staging" while its swap keeps the
// previous version there.
inline constexpr std::string_view kBackupSuffix = ".old";

// Exactly one normal name (a trailing separator is allowed) other than the staging folder's
// ".staging" and not ending in ".old" as a backup does (letter case aside), else
// kInvalidVersionName.
std::expected<std::string, std::string> version_folder_name(std::string_view version_name);

// The normal names joined with the platform separator; a leading "." part is skipped, a
// drive, share or verbatim prefix, a root or ".." refuse, and so does an empty result.
std::expected<std::filesystem::path, std::string> safe_relative_path(std::string_view relative);

}  // namespace quorvel::games

#pragma once
// The folder game versions are installed under: its default, the folders it may never
// be, and how start-up chooses between the stored folder and the default.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/texts.hpp"

namespace quorvel::app {

using WarningSink = std::function<void(std::string_view)>;

std::filesystem::path default_download_dir();

// Refuses a path without parent and anything at or below a protected folder, except below
// the folders it leaves to users' data.
std::expected<void, std::string> validate_download_dir(const std::filesystem::path& path);

bool is_in_temp_dir(const std::filesystem::path& path);

// Absolute with links resolved; the path must exist.
std::expected<std::filesystem::path, std::error_code> canonical_simplified(const std::filesystem::path& path);

// Absolute and normalised without touching the disk, for a check before anything is created.
std::filesystem::path lexical_absolute(const std::filesystem::path& path);

// Creates the folder with its missing ancestors on the blocking pool.
boost::asio::awaitable<std::error_code> create_folders(std::filesystem::path path);

boost::asio::awaitable<std::filesystem::path> settle_download_dir(std::optional<std::filesystem::path> stored,
                                                                  WarningSink warn);

}  // namespace quorvel::app

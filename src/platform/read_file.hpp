#pragma once
// Reading a whole file into memory. Every file the launcher reads goes through here, so that
// a fault (a folder where the file should be, a read error) is a value and never an exception:
// libstdc++'s stream buffer throws from a failed read() whatever the stream's mask says.
#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::platform {

// The file's bytes, or the errno of the first failing step (open or read). Blocking.
std::expected<std::string, int> read_file(const std::filesystem::path& path);

}  // namespace quorvel::platform

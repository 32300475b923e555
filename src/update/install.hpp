#pragma once
// Installing a verified package by the kind of the running build. Every kind reads the
// package through the descriptor that was verified, or hands the installer that same file.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/texts.hpp"

namespace quorvel::update {

struct InstallTarget {
  std::string kind;                // "deb", "appimage", "nsis" or "other"
  std::filesystem::path appimage;  // $APPIMAGE: the image to replace
  std::string elevate = "pkexec";  // runs "dpkg -i <file>" as root
};

// "appimage": a sibling of the image gets the bytes read from `fd` (from its start), is
// flushed to disk with the old image's mode (at least executable by its owner) and renamed
// over it, so the image is either the old or the new one whole. "deb": `elevate` runs
// /usr/bin/dpkg -i <file> with a fixed argument list, no shell. Other kinds never install.
std::expected<void, std::string> install_verified(const InstallTarget& target, int fd,
                                                  const std::filesystem::path& file);

}  // namespace quorvel::update

#pragma once
// Installing a verified package by the kind of the running build. Every kind reads the sealed
// package that was verified, so what was checked is what gets installed.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "update/download.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

struct InstallTarget {
  std::string kind;                // "deb", "appimage", "nsis" or "other"
  std::filesystem::path appimage;  // $APPIMAGE: the image to replace
  // Runs "/usr/bin/dpkg -i /dev/stdin" as root: by its full path, so no program of the same
  // name earlier on PATH is ever asked. The shipped launcher never changes it; tests put a
  // stand-in here.
  std::filesystem::path elevate = "/usr/bin/pkexec";
};

// "appimage": the file $APPIMAGE names (the target of a link, which stays a link) is
// replaced: a sibling of it gets the package's bytes, its permission bits (at least
// executable by its owner, never set-user-ID or set-group-ID), is flushed to disk and renamed
// over it, so the image is either the old or the new one whole. "deb": `elevate` runs
// /usr/bin/dpkg -i /dev/stdin with a fixed argument list, no shell, and the package as its
// standard input. Other kinds never install.
std::expected<void, std::string> install_verified(const InstallTarget& target, const Package& package);

}  // namespace quorvel::update

#pragma once
#include <string>
#include <string_view>

namespace quorvel::api {

// Operating system and architecture of this build, as the server names them.
#if defined(_WIN32)
inline constexpr std::string_view kPlatformOs = "windows";
#elif defined(__APPLE__)
inline constexpr std::string_view kPlatformOs = "macos";
#else
inline constexpr std::string_view kPlatformOs = "linux";
#endif
#if defined(__x86_64__) || defined(_M_X64)
inline constexpr std::string_view kPlatformArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr std::string_view kPlatformArch = "aarch64";
#else
#error "unsupported architecture"
#endif

// The two joined by "-", e.g. "linux-x86_64"; identifies installed versions.
inline std::string platform_id() { return std::string(kPlatformOs) + "-" + std::string(kPlatformArch); }

}  // namespace quorvel::api

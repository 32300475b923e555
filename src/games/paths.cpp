#include "games/paths.hpp"

#include <vector>

#include "platform/ascii_case.hpp"

namespace quorvel::games {

namespace {

enum class PartKind { Prefix, Root, CurrentFolder, Parent, Normal };

struct Part {
  PartKind kind;
  std::string_view text;
};

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Splits by the Windows rules. Parsing stops after a prefix: every caller refuses it.
std::vector<Part> split_parts(std::string_view text) {
  std::vector<Part> parts;
  if (text.size() >= 2 && is_separator(text[0]) && is_separator(text[1])) {
    parts.push_back({PartKind::Prefix, text});  // share, device or verbatim path
    return parts;
  }
  if (text.size() >= 2 && is_ascii_letter(text[0]) && text[1] == ':') {
    parts.push_back({PartKind::Prefix, text.substr(0, 2)});  // drive
    return parts;
  }
  if (!text.empty() && is_separator(text[0])) parts.push_back({PartKind::Root, text.substr(0, 1)});
  if (text == "." || (text.size() >= 2 && text[0] == '.' && is_separator(text[1]))) {
    parts.push_back({PartKind::CurrentFolder, text.substr(0, 1)});
  }
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_separator(text[i])) ++i;
    const size_t start = i;
    while (i < text.size() && !is_separator(text[i])) ++i;
    const std::string_view name = text.substr(start, i - start);
    if (name.empty() || name == ".") continue;
    parts.push_back({name == ".." ? PartKind::Parent : PartKind::Normal, name});
  }
  return parts;
}

// A NUL byte would end the name early at the system call and name another file.
bool holds_nul(std::string_view name) { return name.find('\0') != std::string_view::npos; }

// The launcher's own folder beside the versions; letter case aside, since a drive formatted
// for Windows treats ".STAGING" as the same folder.
bool is_staging_root(std::string_view name) { return platform::equals_ignoring_ascii_case(name, ".staging"); }

// The name the backup of another version's folder takes during its swap (".staging/1.0.old"
// for "1.0"): a version of that name would destroy the backup or be taken for it.
bool is_backup_name(std::string_view name) {
  return name.size() >= kBackupSuffix.size() &&
         platform::equals_ignoring_ascii_case(name.substr(name.size() - kBackupSuffix.size()), kBackupSuffix);
}

}  // namespace

std::expected<std::string, std::string> version_folder_name(std::string_view version_name) {
  const auto parts = split_parts(version_name);
  if (parts.size() != 1 || parts[0].kind != PartKind::Normal || holds_nul(parts[0].text) ||
      is_staging_root(parts[0].text) || is_backup_name(parts[0].text)) {
    return std::unexpected(std::string(kInvalidVersionName));
  }
  return std::string(parts[0].text);
}

std::expected<std::filesystem::path, std::string> safe_relative_path(std::string_view relative) {
  std::filesystem::path out;
  const auto parts = split_parts(relative);
  for (size_t i = 0; i < parts.size(); ++i) {
    const Part& part = parts[i];
    if (part.kind == PartKind::CurrentFolder && i == 0) continue;
    if (part.kind != PartKind::Normal || holds_nul(part.text)) {
      return std::unexpected(std::string(kInvalidFilePath));
    }
    out /= std::string(part.text);
  }
  if (out.empty()) return std::unexpected(std::string(kInvalidFilePath));
  return out;
}

}  // namespace quorvel::games

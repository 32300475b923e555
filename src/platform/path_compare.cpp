/*
 * Compares paths purely as text, without touching the disk, so links and ".." are not resolved.
 * path_components() splits a path into views, and path_starts_with() and same_path() compare those
 * part by part. simplify_verbatim() works apart from them, on the raw string, and returns its
 * input unchanged as soon as one part fails the Windows name checks.
 */
#include "platform/path_compare.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "platform/env.hpp"

namespace quorvel::platform {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_drive(std::string_view part) {
  return part.size() == 2 && std::isalpha(static_cast<unsigned char>(part[0])) && part[1] == ':';
}

bool component_equal(std::string_view a, std::string_view b, bool first) {
  // Only the first part can be a drive: "c:" equals "C:" there, while "Games" and "games" differ
  // everywhere.
  if (first && is_drive(a) && is_drive(b)) {
    return std::tolower(static_cast<unsigned char>(a[0])) == std::tolower(static_cast<unsigned char>(b[0]));
  }
  return a == b;
}

bool is_root(std::string_view part) { return part.size() == 1 && is_separator(part[0]); }

bool parts_equal(std::string_view a, std::string_view b, bool first) {
  // A root written "/" equals one written "\", though the characters differ; a root never equals a
  // name.
  if (is_root(a) || is_root(b)) return is_root(a) && is_root(b);
  return component_equal(a, b, first);
}

size_t utf16_length(std::string_view utf8) {
  size_t units = 0;
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    // Continuation bytes add nothing, so each character counts once at its lead byte. Four-byte
    // sequences need a surrogate pair and count two.
    if ((c & 0xC0) == 0x80) continue;
    units += (c >= 0xF0) ? 2 : 1;
  }
  return units;
}

bool is_reserved_device(std::string_view name) {
  // The last extension, then trailing dots and blanks, are ignored.
  if (auto dot = name.rfind('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.remove_suffix(1);
  // The comparison ignores case, so "nul.txt" is cut to "nul" and matches as "NUL".
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
  if (std::find(plain.begin(), plain.end(), upper) != plain.end()) return true;
  // The digit runs from 1 to 9: "COM1" is reserved, "COM0" and "COM10" are not.
  return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) && upper[3] >= '1' &&
         upper[3] <= '9';
}

bool is_plain_windows_name(std::string_view name) {
  if (name.empty() || name == "." || name == "..") return false;
  // The UTF-8 check comes first because utf16_length() trusts the lead bytes it counts.
  if (!is_valid_utf8(name) || utf16_length(name) > 255) return false;
  for (unsigned char c : name) {
    if (c < 32) return false;
    if (std::string_view("\"*/:<>?\\|").find(static_cast<char>(c)) != std::string_view::npos) {
      return false;
    }
  }
  if (name.back() == ' ' || name.back() == '.') return false;
  return !is_reserved_device(name);
}

}  // namespace

// The root ("/" or "\" at the start) is its own component so "/a" and "a" differ.
std::vector<std::string_view> path_components(std::string_view path) {
  // The parts are views into the argument, so its text must outlive them. "C:\a//b" gives "C:",
  // "\", "a", "b", while "C:a" gives no root part.
  std::vector<std::string_view> parts;
  size_t i = 0;
  // A drive prefix "C:" followed by a separator keeps the root after it.
  if (path.size() >= 2 && is_drive(path.substr(0, 2))) {
    parts.push_back(path.substr(0, 2));
    i = 2;
  }
  if (i < path.size() && is_separator(path[i])) parts.push_back(path.substr(i, 1));
  while (i < path.size()) {
    while (i < path.size() && is_separator(path[i])) ++i;
    size_t start = i;
    while (i < path.size() && !is_separator(path[i])) ++i;
    if (i > start) parts.push_back(path.substr(start, i - start));
  }
  return parts;
}

bool path_starts_with(std::string_view path, std::string_view prefix) {
  auto p = path_components(path);
  auto q = path_components(prefix);
  // This also keeps p[i] within bounds in the loop below.
  if (q.size() > p.size()) return false;
  // Matching whole parts keeps "/data/games2" from counting as below "/data/games". An empty
  // prefix has no parts and matches every path.
  for (size_t i = 0; i < q.size(); ++i) {
    if (!parts_equal(p[i], q[i], i == 0)) return false;
  }
  return true;
}

bool same_path(std::string_view a, std::string_view b) {
  // With equal part counts, a prefix match covers the whole path.
  return path_components(a).size() == path_components(b).size() && path_starts_with(a, b);
}

std::string simplify_verbatim(std::string_view path) {
  constexpr std::string_view prefix = "\\\\?\\";
  if (!path.starts_with(prefix)) return std::string(path);
  std::string_view rest = path.substr(prefix.size());
  if (rest.size() < 2 || !is_drive(rest.substr(0, 2))) return std::string(path);
  std::string_view tail = rest.substr(2);
  // Only the root separator and ordinary names may follow the drive.
  size_t i = 0;
  if (i < tail.size() && tail[i] == '\\') ++i;
  while (i < tail.size()) {
    size_t start = i;
    while (i < tail.size() && tail[i] != '\\') ++i;
    // A doubled separator yields an empty name, which is refused, so the path keeps its prefix; a
    // single trailing separator passes.
    if (!is_plain_windows_name(tail.substr(start, i - start))) return std::string(path);
    if (i < tail.size()) ++i;
  }
  // The length is taken without the prefix, since that is the form returned: "\\?\C:\Games"
  // becomes "C:\Games", 8 units.
  if (utf16_length(rest) > 260) return std::string(path);
  return std::string(rest);
}

}  // namespace quorvel::platform

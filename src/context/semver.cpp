/*
 * Parses, orders and prints semantic versions. parse_semver cuts the text from the right, build
 * part first, then pre-release, and checks each piece before the three numbers are read.
 * compare_semver relies on that checking: compare_pre expects numeric identifiers without leading
 * zeros. A SemVer filled in by hand must keep the same rules for the order to hold.
 */
#include "context/semver.hpp"

#include <cctype>
#include <charconv>
#include <utility>

namespace quorvel::context {

namespace {

bool is_digits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // "0" passes but "01" does not. The digit test also rules out an empty part, as in "1..3".
  if (!is_digits(s) || (s.size() > 1 && s.front() == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // from_chars reports a value beyond 64 bits as an error, so an oversized number is refused
  // instead of wrapping round.
  return ec == std::errc() && end == s.data() + s.size();
}

// Dot-separated, non-empty identifiers of [0-9A-Za-z-]; numeric ones of a pre-release
// must not have leading zeros.
bool valid_identifiers(std::string_view s, bool numeric_rule) {
  std::size_t pos = 0;
  while (true) {
    std::size_t dot = s.find('.', pos);
    std::string_view id = s.substr(pos, dot == std::string_view::npos ? s.npos : dot - pos);
    // Catches an empty text, a leading or trailing dot and two dots in a row, so "1.0.0-" and
    // "1.0.0-rc." are both rejected.
    if (id.empty()) return false;
    for (char c : id) {
      if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-') return false;
    }
    if (numeric_rule && is_digits(id) && id.size() > 1 && id.front() == '0') return false;
    if (dot == std::string_view::npos) return true;
    pos = dot + 1;
  }
}

// Pre-release precedence: identifiers left to right, numeric ones by value and below
// alphanumeric ones, which compare as ASCII; a shorter list that is a prefix is lower.
int compare_pre(std::string_view a, std::string_view b) {
  for (;;) {
    const std::size_t da = a.find('.'), db = b.find('.');
    const std::string_view ia = a.substr(0, da), ib = b.substr(0, db);
    const bool na = is_digits(ia), nb = is_digits(ib);
    int c = 0;
    if (na && nb) {
      // Without leading zeros the longer number is the larger, and equal lengths compare digit by
      // digit. "9" is below "10" by length alone, and numbers of any length work without overflow.
      c = ia.size() != ib.size() ? (ia.size() < ib.size() ? -1 : 1) : ia.compare(ib);
    } else if (na != nb) {
      c = na ? -1 : 1;
    } else {
      c = ia.compare(ib);
    }
    if (c != 0) return c < 0 ? -1 : 1;
    if (da == std::string_view::npos || db == std::string_view::npos) {
      // All identifiers so far were equal and at least one list has ended. "alpha" against
      // "alpha.1" gives -1; if both end here the result is 0.
      return da == db ? 0 : (da == std::string_view::npos ? -1 : 1);
    }
    a.remove_prefix(da + 1);
    b.remove_prefix(db + 1);
  }
}

}  // namespace

// Two versions that differ only in build compare as 0 here, yet operator== calls them different.
int compare_semver(const SemVer& a, const SemVer& b) {
  for (auto [x, y] : {std::pair{a.major, b.major}, {a.minor, b.minor}, {a.patch, b.patch}}) {
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.pre.empty() || b.pre.empty()) return a.pre.empty() == b.pre.empty() ? 0 : (a.pre.empty() ? 1 : -1);
  return compare_pre(a.pre, b.pre);
}

std::expected<SemVer, std::string> parse_semver(std::string_view text) {
  auto fail = [&] { return std::unexpected("not a semantic version: \"" + std::string(text) + "\""); };
  SemVer v;
  std::string_view rest = text;
  // The build part must go first because it may contain a hyphen: "1.0.0+a-b" has no pre-release.
  // In "1.0.0-rc.1+5-x" the build is "5-x", the pre-release "rc.1" and the rest "1.0.0".
  if (auto plus = rest.find('+'); plus != std::string_view::npos) {
    v.build = std::string(rest.substr(plus + 1));
    if (!valid_identifiers(v.build, false)) return fail();
    rest = rest.substr(0, plus);
  }
  if (auto dash = rest.find('-'); dash != std::string_view::npos) {
    v.pre = std::string(rest.substr(dash + 1));
    if (!valid_identifiers(v.pre, true)) return fail();
    rest = rest.substr(0, dash);
  }
  std::size_t d1 = rest.find('.');
  if (d1 == std::string_view::npos) return fail();
  std::size_t d2 = rest.find('.', d1 + 1);
  if (d2 == std::string_view::npos) return fail();
  if (!parse_number(rest.substr(0, d1), v.major) ||
      !parse_number(rest.substr(d1 + 1, d2 - d1 - 1), v.minor) ||
      !parse_number(rest.substr(d2 + 1), v.patch)) {
    return fail();
  }
  return v;
}

std::string to_string(const SemVer& v) {
  std::string s = std::to_string(v.major) + "." + std::to_string(v.minor) + "." + std::to_string(v.patch);
  if (!v.pre.empty()) s += "-" + v.pre;
  if (!v.build.empty()) s += "+" + v.build;
  return s;
}

}  // namespace quorvel::context

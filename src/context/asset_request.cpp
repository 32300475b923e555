/*
 * Turns a request path into the bytes and content type of an asset. resolve_asset_request decodes
 * the path, has asset_key normalise several candidate names and takes the first one the table can
 * deliver. content_type_for then picks the type from the requested name and the decompressed
 * bytes, trying signatures before the extension. No state is kept between calls.
 */
#include "context/asset_request.hpp"

#include <cctype>
#include <utility>

namespace quorvel::context {

namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool starts_with(std::string_view bytes, std::string_view prefix) {
  return bytes.substr(0, prefix.size()) == prefix;
}

// Only the bytes are upper-cased, so the prefix must already be in upper case.
bool starts_with_ignoring_case(std::string_view bytes, std::string_view upper_prefix) {
  if (bytes.size() < upper_prefix.size()) return false;
  for (std::size_t i = 0; i < upper_prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(bytes[i])) != upper_prefix[i]) return false;
  }
  return true;
}

// Markup openings that mark a document as HTML, each followed by a space or ">".
bool looks_like_html(std::string_view bytes) {
  static constexpr std::string_view kOpenings[] = {
      "<!DOCTYPE HTML", "<HTML",  "<HEAD", "<SCRIPT", "<IFRAME", "<H1", "<DIV", "<FONT", "<TABLE", "<A",
      "<STYLE",         "<TITLE", "<B",    "<BODY",   "<BR",     "<P",  "<!--",
  };
  std::size_t start = bytes.find_first_not_of(" \t\n\f\r");
  if (start == std::string_view::npos) return false;
  bytes.remove_prefix(start);
  for (std::string_view opening : kOpenings) {
    // The strict size test guarantees that a byte follows the opening. "<BODY>" matches "<B" but
    // fails on the next byte "O", so the loop goes on until "<BODY" matches.
    if (bytes.size() > opening.size() && starts_with_ignoring_case(bytes, opening)) {
      char next = bytes[opening.size()];
      if (next == ' ' || next == '>') return true;
    }
  }
  return false;
}

std::string_view extension_type(std::string_view name) {
  std::size_t slash = name.rfind('/');
  // Cutting at the last slash first keeps a dot in a directory from counting: "v1.2/readme" has no
  // extension.
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos) return "application/octet-stream";
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {"css", "text/css"},          {"html", "text/html"},    {"js", "text/javascript"},
      {"json", "application/json"}, {"svg", "image/svg+xml"}, {"txt", "text/plain"},
  };
  std::string_view ext = last.substr(dot + 1);
  for (auto [known, type] : kTypes) {
    if (ext == known) return type;
  }
  return "text/html";
}

}  // namespace

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign. "%2F" gives 2 * 16 + 15 = 47, a slash; "%zz"
    // and a trailing "%4" are copied as they stand.
    if (text[i] == '%' && i + 2 < text.size()) {
      int hi = hex_value(text[i + 1]);
      int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string asset_key(std::string_view path) {
  std::string key;
  std::size_t pos = 0;
  // pos may equal the length, which yields one last empty component that is dropped. "a//./b/"
  // becomes "/a/b".
  while (pos <= path.size()) {
    std::size_t end = path.find('/', pos);
    if (end == std::string_view::npos) end = path.size();
    std::string_view component = path.substr(pos, end - pos);
    if (!component.empty() && component != ".") {
      key.push_back('/');
      key.append(component);
    }
    pos = end + 1;
  }
  return key.empty() ? "/" : key;
}

std::optional<std::string> sniff_content_type(std::string_view bytes) {
  using namespace std::string_view_literals;
  // The sv suffix keeps embedded zero bytes; without it a view would end at the first one, and an
  // empty prefix matches any input. "asm" is a separate literal because its "a" would otherwise
  // join the hex escape.
  static constexpr std::pair<std::string_view, std::string_view> kMagic[] = {
      {"\x89PNG\r\n\x1a\n"sv, "image/png"},
      {"\xff\xd8\xff"sv, "image/jpeg"},
      {"GIF87a"sv, "image/gif"},
      {"GIF89a"sv, "image/gif"},
      {"\x00\x00\x01\x00"sv, "image/vnd.microsoft.icon"},
      {"wOFF"sv, "application/font-woff"},
      {"wOF2"sv, "application/font-woff"},
      {"\x00\x01\x00\x00\x00"sv, "application/font-sfnt"},
      {"OTTO"sv, "application/font-sfnt"},
      {"\x00"
       "asm"sv,
       "application/wasm"},
      {"%PDF"sv, "application/pdf"},
      {"<?xml"sv, "text/xml"},
  };
  for (auto [magic, type] : kMagic) {
    if (starts_with(bytes, magic)) return std::string(type);
  }
  // Bytes 4 to 7 hold the RIFF length and are not compared. The size test also keeps substr(8, 4)
  // from throwing.
  if (bytes.size() >= 12 && starts_with(bytes, "RIFF") && bytes.substr(8, 4) == "WEBP") {
    return "image/webp";
  }
  if (looks_like_html(bytes)) return "text/html";
  return std::nullopt;
}

std::string content_type_for(std::string_view name, std::string_view bytes) {
  // An SVG that opens with an XML declaration would be sniffed as text/xml, so its extension
  // decides instead.
  if (!name.ends_with(".svg")) {
    if (auto sniffed = sniff_content_type(bytes); sniffed && *sniffed != "text/plain") {
      return *sniffed;
    }
  }
  return std::string(extension_type(name));
}

std::expected<ResolvedAsset, std::string> resolve_asset_request(const AssetTable& assets,
                                                                std::string_view path) {
  // For "/docs/" the name becomes "docs", and the keys tried are "/docs", "/docs.html",
  // "/docs/index.html" and "/index.html".
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string name = percent_decode(path);
  if (name.empty()) {
    name = "index.html";
  } else if (name.front() == '/') {
    name.erase(0, 1);
  }

  // Every path that names no asset yields the single page.
  const std::string candidates[] = {asset_key(name), asset_key(name + ".html"),
                                    asset_key(name + "/index.html"), asset_key("index.html")};
  for (const std::string& key : candidates) {
    // A body that does not decompress counts as absent, so the next candidate is tried. The type
    // is worked out before the bytes are moved into the result.
    if (auto bytes = assets.get(key)) {
      std::string type = content_type_for(name, *bytes);
      return ResolvedAsset{std::move(*bytes), std::move(type)};
    }
  }
  return std::unexpected("asset not found: " + std::string(path));
}

}  // namespace quorvel::context

/*
 * Interprets the content type of an answer: picks the header value to use, sorts it into JSON,
 * plain text or unsupported, and extracts the charset label. The functions share no state and do
 * not call each other.
 */
#include "api/rest/content_type.hpp"

#include <cctype>

namespace quorvel::api::rest {

ContentType classify_content_type(std::string_view content_type) {
  // Matching is case-sensitive and "json" may stand anywhere in the text:
  // "application/problem+json" is Json, "Application/JSON" is Unsupported.
  if (content_type.size() >= 11 && content_type.starts_with("application") &&
      content_type.find("json") != std::string_view::npos) {
    return {ContentType::Json{}};
  }
  if (content_type.starts_with("text/plain")) return {ContentType::Text{}};
  return {ContentType::Unsupported{std::string(content_type)}};
}

std::string answer_content_type(const HttpHead& head) {
  const std::string* value = head.header("content-type");
  if (value != nullptr) {
    bool visible = true;
    for (char ch : *value) {
      const auto c = static_cast<unsigned char>(ch);
      // One control character other than tab, or one byte from 0x7F up, rejects the whole value;
      // an empty value passes and is returned empty.
      if (c != '\t' && (c < 32 || c > 126)) visible = false;
    }
    if (visible) return *value;
  }
  return "application/octet-stream";
}

std::string charset_parameter(std::string_view content_type) {
  // Parameters follow the first ";"; names are case-insensitive, values may be quoted.
  size_t pos = content_type.find(';');
  while (pos != std::string_view::npos) {
    std::string_view rest = content_type.substr(pos + 1);
    const size_t next = rest.find(';');
    std::string_view param = rest.substr(0, next);
    while (!param.empty() && (param.front() == ' ' || param.front() == '\t')) param.remove_prefix(1);
    const size_t eq = param.find('=');
    if (eq != std::string_view::npos) {
      std::string name;
      for (char c : param.substr(0, eq)) {
        if (c != ' ' && c != '\t') name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      }
      if (name == "charset") {
        std::string_view value = param.substr(eq + 1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
          value = value.substr(1, value.size() - 2);
        }
        return std::string(value);
      }
    }
    // next counts from the character after the semicolon at pos, hence the 1: in "text/plain; a=b;
    // charset=x" pos is 10, next is 4 and the new pos is 15.
    pos = next == std::string_view::npos ? next : pos + 1 + next;
  }
  return {};
}

}  // namespace quorvel::api::rest

/*
 * Turns HTTP failure codes into text by a linear search of one constant table. status_text builds
 * on reason_phrase and puts in a fixed text where the table has no entry.
 */
#include "api/rest/status.hpp"

#include <array>
#include <utility>

namespace quorvel::api::rest {

namespace {

// The size must grow with the entries: too small does not compile, while too large leaves zeroed
// pairs at the end, and a lookup of status 0 would then find an empty phrase instead of none.
constexpr std::array<std::pair<uint16_t, std::string_view>, 40> kPhrases{{
    {400, "Bad Request"},
    {401, "Unauthorized"},
    {402, "Payment Required"},
    {403, "Forbidden"},
    {404, "Not Found"},
    {405, "Method Not Allowed"},
    {406, "Not Acceptable"},
    {407, "Proxy Authentication Required"},
    {408, "Request Timeout"},
    {409, "Conflict"},
    {410, "Gone"},
    {411, "Length Required"},
    {412, "Precondition Failed"},
    {413, "Payload Too Large"},
    {414, "URI Too Long"},
    {415, "Unsupported Media Type"},
    {416, "Range Not Satisfiable"},
    {417, "Expectation Failed"},
    {418, "I'm a teapot"},
    {421, "Misdirected Request"},
    {422, "Unprocessable Entity"},
    {423, "Locked"},
    {424, "Failed Dependency"},
    {425, "Too Early"},
    {426, "Upgrade Required"},
    {428, "Precondition Required"},
    {429, "Too Many Requests"},
    {431, "Request Header Fields Too Large"},
    {451, "Unavailable For Legal Reasons"},
    {500, "Internal Server Error"},
    {501, "Not Implemented"},
    {502, "Bad Gateway"},
    {503, "Service Unavailable"},
    {504, "Gateway Timeout"},
    {505, "HTTP Version Not Supported"},
    {506, "Variant Also Negotiates"},
    {507, "Insufficient Storage"},
    {508, "Loop Detected"},
    {510, "Not Extended"},
    {511, "Network Authentication Required"},
}};

}  // namespace

// The view points at a string literal, so it stays valid for the whole run. Codes in the gaps,
// such as 420 or 509, and success codes such as 200 give nullopt.
std::optional<std::string_view> reason_phrase(uint16_t status) {
  for (const auto& [code, phrase] : kPhrases) {
    if (code == status) return phrase;
  }
  return std::nullopt;
}

std::string status_text(uint16_t status) {
  std::string out = std::to_string(status);
  out += ' ';
  out += reason_phrase(status).value_or("<unknown status code>");
  return out;
}

}  // namespace quorvel::api::rest

#pragma once
// The one text a failed command shows the player, and the API layer's other exact texts.
#include <string>

#include "api/rest/error_object.hpp"

namespace quorvel::api::rest {

inline constexpr std::string_view kSessionExpiredText = "Sitzung abgelaufen. Bitte melde dich erneut an.";
// Start-up cannot go on without its HTTP client.
inline constexpr std::string_view kHttpClientFailedPrefix = "HTTP-Client konnte nicht erstellt werden: ";

// 401: the session text (the web UI logs out on exactly this text); else the own text.
std::string api_error_text(ErrorObject failure);
std::string poll_error_text(ErrorObject failure);
std::string forum_error_text(ErrorObject failure);
std::string feedback_error_text(ErrorObject failure);
// 404: the hidden-content text; anything else logs one line and gives the connection text.
std::string public_error_text(ErrorObject failure);

}  // namespace quorvel::api::rest

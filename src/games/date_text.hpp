#pragma once
#include <string>

#include "api/json/date_time.hpp"

namespace quorvel::games {

// RFC 3339 with the server's offset kept ("+00:00", never "Z"); a fraction of 3, 6 or 9
// digits only when it is not zero.
std::string date_time_text(const api::json::DateTime& value);

}  // namespace quorvel::games

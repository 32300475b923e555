#pragma once
// REST operations of the group "users".
#include "api/operations/call.hpp"
#include "api/records/games.hpp"

namespace quorvel::api::operations {

Call<CurrentUserResponse, rest::MeError> me(Configuration config);

}  // namespace quorvel::api::operations

#pragma once
// REST operations of the group "authentication".
#include "api/operations/call.hpp"

namespace quorvel::api::operations {

Call<void, rest::LogoutError> auth_logout(Configuration config);

}  // namespace quorvel::api::operations

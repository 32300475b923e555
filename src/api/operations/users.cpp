/*
 * Fetches the current user's record; the route says "me", so no user id is passed.
 */
#include "api/operations/users.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::MeError, CurrentUserResponse> kMe{"GET", "/api/users/me", rest::Auth::Bearer};

}  // namespace

Call<CurrentUserResponse, rest::MeError> me(Configuration config) {
  return rest::execute(kMe, std::move(config), {});
}

}  // namespace quorvel::api::operations

/*
 * Runs logout as a bearer-authorised POST through the shared executor; it sends no path arguments,
 * query or body, and success carries no value.
 */
#include "api/operations/authentication.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::LogoutError, rest::NoAnswer> kAuthLogout{"POST", "/api/auth/logout",
                                                                         rest::Auth::Bearer};

}  // namespace

Call<void, rest::LogoutError> auth_logout(Configuration config) {
  return rest::execute(kAuthLogout, std::move(config), {});
}

}  // namespace quorvel::api::operations

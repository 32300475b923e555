#pragma once
// One conversion per operation (all but auth_logout) from its ClientError into the
// command's failure value.
#include "api/rest/error_object.hpp"
#include "api/rest/error_types.hpp"

namespace quorvel::api::rest {

#define QUORVEL_DECLARE_CONVERSION(op, Type, ...) \
  inline ErrorObject to_api_error_##op(ClientError<Type> error) { return to_api_error(std::move(error)); }
QUORVEL_REST_CONVERTED_OPERATIONS(QUORVEL_DECLARE_CONVERSION)
#undef QUORVEL_DECLARE_CONVERSION

}  // namespace quorvel::api::rest

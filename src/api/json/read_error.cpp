#include "api/json/read_error.hpp"

namespace quorvel::api::json {

std::string ReadError::text() const {
  if (!line || !column) return message;
  return message + " at line " + std::to_string(*line) + " column " + std::to_string(*column);
}

}  // namespace quorvel::api::json

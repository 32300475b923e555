#pragma once
// A failure of the JSON record reader: its message and, when found in a text, where.
#include <cstddef>
#include <optional>
#include <string>

namespace quorvel::api::json {

struct ReadError {
  std::string message;
  std::optional<size_t> line;    // from 1
  std::optional<size_t> column;  // bytes from the line start up to and including the failing byte

  // "{message} at line {line} column {column}", or the message alone without a position.
  std::string text() const;

  bool operator==(const ReadError&) const = default;
};

}  // namespace quorvel::api::json

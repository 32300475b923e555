#pragma once
// Shorthand for the records' field tables: each record is its name and its fields in
// declaration order (the order of the array form).
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "api/json/record.hpp"
#include "api/records/enums.hpp"

namespace quorvel::api::records {

using json::Box;
using json::DateTime;
using json::Nullable;
template <class T>
using List = std::optional<std::vector<T>>;

}  // namespace quorvel::api::records

// QUORVEL_RECORD(GameResponse, QUORVEL_FIELD("id", id), ...)
#define QUORVEL_FIELD(key, member) ::quorvel::api::json::field(key, &Self::member)
#define QUORVEL_RECORD(R, ...)                              \
  template <>                                               \
  struct json::RecordTraits<records::R> {                   \
    using Self = records::R;                                \
    static constexpr std::string_view name = #R;            \
    static constexpr auto fields = std::tuple{__VA_ARGS__}; \
  };

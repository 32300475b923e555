#pragma once
// How an operation reads a success body: its record or list through the record reader,
// and the model name that a refused content type quotes.
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "api/json/record.hpp"
#include "api/rest/client_error.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::rest {

template <json::Record R>
struct AnswerReader<R> {
  static std::expected<R, DecodeError> read(std::string_view text) {
    auto value = json::read_record<R>(text);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::move(*value);
  }
  static std::string model_name() { return "models::" + std::string(json::RecordTraits<R>::name); }
};

template <json::Record R>
struct AnswerReader<std::vector<R>> {
  static std::expected<std::vector<R>, DecodeError> read(std::string_view text) {
    auto value = json::read_list<R>(text);
    if (!value) return std::unexpected(std::move(value.error()));
    return std::move(*value);
  }
  // The angle brackets stand as HTML entities in the message.
  static std::string model_name() {
    return "Vec&lt;models::" + std::string(json::RecordTraits<R>::name) + "&gt;";
  }
};

}  // namespace quorvel::api::rest

#pragma once
// A success body streamed to the caller piece by piece (file downloads).
#include <functional>
#include <optional>
#include <string>
#include <span>

#include "api/http_client.hpp"

namespace quorvel::api::rest {

// Runs on the blocking pool (or on `consumer`), one call at a time; returning false from
// on_chunk aborts the transfer. A body that arrives whole goes to on_whole instead, when
// given (see BodyStream).
struct RawBodySink {
  std::function<void(const HttpHead&)> on_head;
  std::function<bool(std::span<const char>)> on_chunk;
  std::function<void(const HttpHead&, std::string body)> on_whole = nullptr;
  std::optional<boost::asio::any_io_executor> consumer = std::nullopt;
};

}  // namespace quorvel::api::rest

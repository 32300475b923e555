#pragma once
// A success body streamed to the caller piece by piece (file downloads).
#include <functional>
#include <span>

#include "api/http_client.hpp"

namespace quorvel::api::rest {

// Runs on the blocking pool, one call at a time; returning false from on_chunk aborts the
// transfer.
struct RawBodySink {
  std::function<void(const HttpHead&)> on_head;
  std::function<bool(std::span<const char>)> on_chunk;
};

}  // namespace quorvel::api::rest

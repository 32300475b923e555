#pragma once
// What every REST operation shares: it takes its own copy of the configuration and is
// awaited from the command's task; it ends with its answer or a ClientError of its own
// error type. Transfers wait on sockets in the HTTP client and hold no thread meanwhile.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "api/configuration.hpp"
#include "api/rest/bodies.hpp"
#include "api/rest/client_error.hpp"
#include "api/rest/error_types.hpp"
#include "api/rest/raw_body.hpp"

namespace quorvel::api::operations {

using namespace records;
using rest::AnswerPollRequest;
using rest::BodyRequest;
using rest::CreateThreadRequest;
using rest::ReportRequest;
using rest::SendFeedbackRequest;
using rest::StartPlaySessionRequest;
using rest::UpdateThreadRequest;

template <class T, class E>
using Call = boost::asio::awaitable<std::expected<T, rest::ClientError<E>>>;

}  // namespace quorvel::api::operations

#pragma once
// The one executor behind every REST operation. Operations are descriptors (method, path
// template, auth, answer, error type) plus the few lines that fill in their parameters.
// Included by the operation sources only: it pulls in the runtime.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "api/configuration.hpp"
#include "api/rest/client_error.hpp"
#include "api/rest/content_type.hpp"
#include "api/rest/raw_body.hpp"
#include "api/rest/url.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::api::rest {

enum class Auth { Bearer, Public };

// What a success answer is: nothing (its body is not read), a record or list read by
// AnswerReader<T>, or a raw body streamed to the caller.
struct NoAnswer {};
struct RawAnswer {};

template <class T>
struct AnswerReader;  // static std::expected<T, DecodeError> read(std::string_view);
                      // static std::string model_name();  "models::X" / "Vec&lt;models::X&gt;"

template <class Error, class Answer>
struct Operation {
  std::string_view method;
  std::string_view path_template;  // "{name}" placeholders, filled in order
  Auth auth;
};

struct PreparedRequest {
  HttpRequest http;
};

// The answer as far as the executor reads it before the operation's own rules.
struct Exchange {
  uint16_t status = 0;
  std::string content_type;         // after the visible-ASCII rule
  std::optional<std::string> text;  // decoded body; absent when not read
};

std::string fill_path(std::string_view path_template, const std::vector<std::string>& segments);

PreparedRequest prepare_request(const Configuration& config, std::string_view method, std::string url,
                                Auth auth, std::optional<std::string> body);

// Sends and reads the failure body always, the success body only when asked; a streamed
// success body goes to the sink, whose calls run on the blocking pool (they write files).
// Both arguments must outlive the await.
boost::asio::awaitable<std::expected<Exchange, TransportError>> exchange(const Configuration& config,
                                                                         const PreparedRequest& request,
                                                                         bool read_success_body,
                                                                         const RawBodySink* sink);

DecodeError refused_content_type(const ContentType& type, std::string_view model_name);

template <class Error, class Answer>
using OperationResult = std::expected<
    std::conditional_t<std::is_same_v<Answer, NoAnswer> || std::is_same_v<Answer, RawAnswer>, void, Answer>,
    ClientError<Error>>;

template <class Error, class Answer>
boost::asio::awaitable<OperationResult<Error, Answer>> execute(
    const Operation<Error, Answer>& op, Configuration config, std::vector<std::string> path_segments,
    QueryPairs query = {}, std::optional<std::string> body = std::nullopt,
    std::optional<RawBodySink> sink = std::nullopt) {
  using Result = OperationResult<Error, Answer>;
  constexpr bool reads_record = !std::is_same_v<Answer, NoAnswer> && !std::is_same_v<Answer, RawAnswer>;
  std::string url = compose_url(config.base_path, fill_path(op.path_template, path_segments), query);
  PreparedRequest request = prepare_request(config, op.method, std::move(url), op.auth, std::move(body));
  const RawBodySink* stream = std::is_same_v<Answer, RawAnswer> && sink ? &*sink : nullptr;
  auto answer = co_await exchange(config, request, reads_record, stream);
  if (!answer) co_return Result(std::unexpect, ClientError<Error>{std::move(answer.error())});
  if (is_failure_status(answer->status)) {
    ResponseContent<Error> content;
    content.status = answer->status;
    content.content = std::move(answer->text).value_or(std::string());
    content.entity = Error::parse(content.content);
    co_return Result(std::unexpect, ClientError<Error>{std::move(content)});
  }
  if constexpr (reads_record) {
    const ContentType type = classify_content_type(answer->content_type);
    if (!type.is_json()) {
      co_return Result(std::unexpect,
                       ClientError<Error>{refused_content_type(type, AnswerReader<Answer>::model_name())});
    }
    auto value = AnswerReader<Answer>::read(*answer->text);
    if (!value) co_return Result(std::unexpect, ClientError<Error>{std::move(value.error())});
    co_return Result(std::move(*value));
  } else {
    co_return Result();
  }
}

}  // namespace quorvel::api::rest

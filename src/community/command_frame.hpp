#pragma once
// The one frame every community command runs: copy the configuration (public pages without
// the token), call one operation, turn any failure into the area's one text, convert the
// answer into its UI record and encode it as JSON.
#include <boost/asio/awaitable.hpp>
#include <expected>
#include <string>
#include <type_traits>
#include <utility>

#include "api/rest/api_config.hpp"
#include "api/rest/error_object.hpp"
#include "api/rest/texts.hpp"
#include "app/app_state.hpp"
#include "community/conversion.hpp"
#include "app/view_json.hpp"

namespace quorvel::community {

using app::CommandResult;

enum class ConfigKind { Public, Bearer };

// One of api_error_text, public_error_text, forum_error_text, poll_error_text,
// feedback_error_text: every failure of a command passes through its area's function.
using TextFunction = std::string (*)(api::rest::ErrorObject);

inline boost::asio::awaitable<api::Configuration> take_config(app::AppState& state, ConfigKind kind) {
  if (kind == ConfigKind::Public) co_return co_await api::rest::public_api_config(*state.api);
  co_return co_await api::rest::api_config(*state.api);
}

namespace detail {
template <class T>
struct is_expected : std::false_type {};
template <class T, class E>
struct is_expected<std::expected<T, E>> : std::true_type {};
}  // namespace detail

// A conversion gives its view, or (for the records that require fields) the view or a
// ConversionError, which becomes a failure with the conversion's message as its text.
template <class Converted>
CommandResult encode_converted(Converted converted, TextFunction text) {
  if constexpr (detail::is_expected<Converted>::value) {
    if (!converted)
      return std::unexpected(text(api::rest::ErrorObject(std::move(converted.error().message))));
    return app::encode_json(std::move(*converted));
  } else {
    return app::encode_json(std::move(converted));
  }
}

// `call` takes the configuration copy and awaits the operation; `convert` takes its answer.
// An operation without an answer (its success body is not read) answers null.
template <class Call, class Convert>
boost::asio::awaitable<CommandResult> run_command(app::AppState& state, ConfigKind kind, TextFunction text,
                                                  Call call, Convert convert) {
  auto answer = co_await call(co_await take_config(state, kind));
  if (!answer) co_return std::unexpected(text(api::rest::to_api_error(std::move(answer.error()))));
  if constexpr (std::is_void_v<typename decltype(answer)::value_type>) {
    co_return std::string("null");
  } else {
    co_return encode_converted(convert(std::move(*answer)), text);
  }
}

// For operations whose success answer is not read.
struct NoConversion {};

template <class Call>
boost::asio::awaitable<CommandResult> run_command(app::AppState& state, ConfigKind kind, TextFunction text,
                                                  Call call) {
  co_return co_await run_command(state, kind, text, std::move(call), NoConversion{});
}

}  // namespace quorvel::community

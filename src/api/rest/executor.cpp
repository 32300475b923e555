/*
 * Builds the request of a REST operation, sends it and condenses the answer into an Exchange. The
 * execute template drives the steps in order: fill_path makes the path, prepare_request joins URL,
 * auth and body into an HTTP request, and exchange performs it. The status then decides whether
 * the text is read as a failure, as a record or not at all.
 */
#include "api/rest/executor.hpp"

#include "api/rest/charset.hpp"
#include "platform/co_try.hpp"

namespace quorvel::api::rest {

// Segments are used in order, whatever name the placeholder has, and go in unchanged, so encoding
// has to happen before. "/a/{id}/b/{n}" with "7" and "x" gives "/a/7/b/x"; with "7" alone the
// second placeholder vanishes and "/a/7/b/" is left.
std::string fill_path(std::string_view path_template, const std::vector<std::string>& segments) {
  std::string out;
  auto next = segments.begin();
  for (size_t i = 0; i < path_template.size(); ++i) {
    if (path_template[i] == '{') {
      const size_t close = path_template.find('}', i);
      // An unclosed placeholder is no placeholder: the rest stays as it stands.
      if (close == std::string_view::npos) {
        out += path_template.substr(i);
        break;
      }
      if (next != segments.end()) out += *next++;
      // Jump to the closing brace; the loop's ++i then steps past it.
      i = close;
      continue;
    }
    out += path_template[i];
  }
  return out;
}

PreparedRequest prepare_request(const Configuration& config, std::string_view method, std::string url,
                                Auth auth, std::optional<std::string> body) {
  PreparedRequest r;
  r.http.method = std::string(method);
  r.http.url = std::move(url);
  if (config.user_agent) r.http.headers.emplace_back("user-agent", *config.user_agent);
  // A missing token is no error here: the request goes out without the header.
  if (auth == Auth::Bearer && config.bearer_access_token) {
    r.http.origin_bound_headers.emplace_back("authorization", "Bearer " + *config.bearer_access_token);
  }
  if (body) {
    r.http.headers.emplace_back("content-type", "application/json");
    r.http.body = std::move(body);
  }
  return r;
}

boost::asio::awaitable<std::expected<Exchange, TransportError>> exchange(const Configuration& config,
                                                                         const PreparedRequest& request,
                                                                         bool read_success_body,
                                                                         const RawBodySink* sink) {
  if (!config.client) co_return std::unexpected(TransportError{"no HTTP client configured"});
  // A success body that is not read still arrives; it is passed on or dropped, never kept.
  BodyStream stream;
  // Decided from the head of the answer, so a 404 keeps its error text even when a download was
  // asked for.
  stream.stream_body = [read_success_body](const HttpHead& head) {
    return !is_failure_status(head.status) && !read_success_body;
  };
  if (sink != nullptr) {
    stream.on_head = sink->on_head;
    stream.on_chunk = sink->on_chunk ? sink->on_chunk : [](std::span<const char>) { return true; };
    stream.on_whole = sink->on_whole;
    if (sink->consumer) {
      stream.consumer = sink->consumer;
    } else if (auto* rt = runtime::Runtime::current()) {
      stream.consumer = rt->blocking_pool().get_executor();
    }
  } else {
    stream.on_chunk = [](std::span<const char>) { return true; };
  }
  CO_TRY(auto response, co_await config.client->perform(request.http, &stream));
  Exchange out;
  out.status = response.head.status;
  out.content_type = answer_content_type(response.head);
  if (is_failure_status(out.status) || read_success_body) {
    // execute dereferences text unchecked once it has asked for the success body, so the condition
    // above must keep covering that case.
    out.text = decode_body(response.body, charset_parameter(out.content_type));
  }
  co_return out;
}

DecodeError refused_content_type(const ContentType& type, std::string_view model_name) {
  if (type.is_text()) {
    return DecodeError{"Received `text/plain` content type response that cannot be converted to `" +
                       std::string(model_name) + "`"};
  }
  // std::get throws for any other alternative, so JSON must be ruled out before the call, as
  // execute does.
  const auto& unsupported = std::get<ContentType::Unsupported>(type.value);
  return DecodeError{"Received `" + unsupported.content_type +
                     "` content type response that cannot be converted to `" + std::string(model_name) + "`"};
}

}  // namespace quorvel::api::rest

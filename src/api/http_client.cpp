#include "api/http_client.hpp"

#include <boost/asio/associated_cancellation_slot.hpp>
#include <boost/asio/associated_executor.hpp>
#include <boost/asio/async_result.hpp>
#include <boost/asio/execution/outstanding_work.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/prefer.hpp>
#include <boost/asio/use_awaitable.hpp>

#include "api/http_loop.hpp"

namespace quorvel::api {

namespace asio = boost::asio;

const std::string* HttpHead::header(std::string_view lower_name) const {
  for (const auto& [name, value] : headers) {
    if (name == lower_name) return &value;
  }
  return nullptr;
}

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpSettings settings) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return std::unexpected(curl_easy_strerror(global));
  std::shared_ptr<HttpClient> client(new HttpClient(settings));
  if (auto opened = client->loop_->open(); !opened) return std::unexpected(std::move(opened.error()));
  return client;
}

HttpClient::HttpClient(HttpSettings settings)
    : settings_(settings), loop_(std::make_shared<Loop>(settings)) {}

HttpClient::~HttpClient() { loop_->shutdown(); }

void HttpClient::shutdown() { loop_->shutdown(); }

std::size_t HttpClient::transfers_in_flight() const { return loop_->in_flight(); }

// Not a coroutine itself: the request moves straight into the transfer on the loop.
asio::awaitable<HttpResult> HttpClient::perform(HttpRequest request, const BodyStream* stream) const {
  auto initiate = [loop = loop_](auto handler, HttpRequest request, const BodyStream* stream) {
    const uint64_t id = loop->next_id();
    auto slot = asio::get_associated_cancellation_slot(handler);
    if (slot.is_connected()) {
      slot.assign([weak = std::weak_ptr<Loop>(loop), id](asio::cancellation_type) {
        if (auto alive = weak.lock()) alive->cancel(id);
      });
    }
    // The awaiting coroutine's executor keeps running while the transfer is away.
    auto work =
        asio::prefer(asio::get_associated_executor(handler), asio::execution::outstanding_work.tracked);
    HttpCompletion done = [h = std::move(handler), work = std::move(work)](HttpResult result) mutable {
      auto ex = asio::get_associated_executor(h);
      // The work guard travels with the handler and ends on the caller's executor: left here,
      // it would be released on the loop's thread after the caller may have resumed and torn
      // its context down.
      asio::post(ex, [h = std::move(h), work = std::move(work), result = std::move(result)]() mutable {
        asio::get_associated_cancellation_slot(h).clear();
        std::move(h)(std::move(result));
      });
    };
    loop->submit(id, std::move(request), stream, std::move(done));
  };
  return asio::async_initiate<const asio::use_awaitable_t<>&, void(HttpResult)>(
      std::move(initiate), asio::use_awaitable, std::move(request), stream);
}

}  // namespace quorvel::api

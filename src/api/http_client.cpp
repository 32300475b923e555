#include "api/http_client.hpp"

#include <curl/curl.h>

#include <array>
#include <mutex>

namespace quorvel::api {

struct HttpClient::Locks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> by_data;
};

namespace {

void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* user) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).lock();
}

void unlock_share(CURL*, curl_lock_data data, void* user) {
  static_cast<std::array<std::mutex, CURL_LOCK_DATA_LAST>*>(user)->at(data).unlock();
}

}  // namespace

std::expected<std::shared_ptr<HttpClient>, std::string> HttpClient::create(HttpSettings settings) {
  static const CURLcode global = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (global != CURLE_OK) return std::unexpected(curl_easy_strerror(global));
  std::shared_ptr<HttpClient> client(new HttpClient(settings));
  client->locks_ = std::make_unique<Locks>();
  CURLSH* share = curl_share_init();
  if (share == nullptr) return std::unexpected("curl_share_init failed");
  client->share_ = share;
  curl_share_setopt(share, CURLSHOPT_LOCKFUNC, lock_share);
  curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, unlock_share);
  curl_share_setopt(share, CURLSHOPT_USERDATA, &client->locks_->by_data);
  for (auto data : {CURL_LOCK_DATA_CONNECT, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    if (auto rc = curl_share_setopt(share, CURLSHOPT_SHARE, data); rc != CURLSHE_OK) {
      return std::unexpected(curl_share_strerror(rc));
    }
  }
  return client;
}

HttpClient::~HttpClient() {
  if (share_ != nullptr) curl_share_cleanup(static_cast<CURLSH*>(share_));
}

}  // namespace quorvel::api

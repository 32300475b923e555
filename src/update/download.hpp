#pragma once
// The package download: into memory of this process that is sealed before the check, so the
// check and the install read the same bytes and no other process can change them between.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "api/http_client.hpp"

namespace quorvel::update {

// Far above any real launcher package: only a hostile or broken feed reaches it.
inline constexpr uint64_t kMaxPackageBytes = uint64_t{1} << 30;

// An anonymous file (memfd) that is written once, then sealed against every change. Another
// process reads it through a descriptor handed to it; this one closes with the value.
class Package {
 public:
  static std::expected<Package, std::string> create();
  Package(Package&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Package& operator=(Package&&) = delete;
  ~Package();

  int fd() const { return fd_; }
  // Appends; false with errno set when the bytes could not be written.
  bool append(const char* data, size_t size);
  // From now on nobody can write, grow or shrink it, nor lift the seals.
  std::expected<void, std::string> seal();

 private:
  explicit Package(int fd) : fd_(fd) {}
  int fd_ = -1;
};

struct DownloadEvents {
  std::function<void(std::optional<uint64_t> content_length)> started;
  std::function<void(uint64_t chunk_length)> progress;
  std::function<void()> finished;
};

// The most a download may bring, and the refusal that names the limit when it is passed.
struct DownloadLimit {
  uint64_t bytes = kMaxPackageBytes;
  std::string refusal;
};

// GETs `url` (it and every redirect checked with check_fetch_address) into a fresh Package.
// An announced Content-Length above the limit is refused before the body; a body that grows
// past its Content-Length or the limit is stopped. The transfer waits on its socket; the
// writes run on the blocking pool of the current runtime, and so do the started and
// progress events, in order; finished comes from the awaiting task. The package is not yet
// sealed.
boost::asio::awaitable<std::expected<Package, std::string>> download_package(
    std::shared_ptr<const api::HttpClient> client, std::string url, DownloadLimit limit,
    DownloadEvents events);

}  // namespace quorvel::update

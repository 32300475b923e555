/*
 * Fetches a package over HTTP into an anonymous memory file and reports why it failed if it did.
 * download_package checks the address, creates the Package and hands the client callbacks that
 * count, limit and append the body piece by piece. The callbacks share the locals refusal,
 * write_error, announced and received with the coroutine, which reads the outcome from them once
 * perform has returned. Sealing is left to the caller, since append cannot write to a sealed file.
 */
#include "update/download.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "runtime/runtime.hpp"
#include "update/address.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

std::expected<Package, std::string> Package::create() {
  // Without MFD_ALLOW_SEALING the kernel creates the file with F_SEAL_SEAL already set, and seal()
  // would fail.
  const int fd = memfd_create("quorvel-update", MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd < 0) return std::unexpected(std::string(kPackageNotCreatedPrefix) + std::strerror(errno));
  return Package(fd);
}

Package::~Package() {
  // A moved-from Package holds -1, so the descriptor is closed once, by its last owner.
  if (fd_ >= 0) close(fd_);
}

bool Package::append(const char* data, size_t size) {
  while (size > 0) {
    // write may take fewer bytes than asked, so the loop goes on with the rest until nothing is
    // left.
    const ssize_t n = write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::expected<void, std::string> Package::seal() {
  // Fails while anyone holds a writable shared mapping of it: then it is not ours alone.
  if (fcntl(fd_, F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL) != 0) {
    return std::unexpected(std::string(kPackageNotSealedPrefix) + std::strerror(errno));
  }
  return {};
}

namespace {

std::optional<uint64_t> content_length(const api::HttpHead& head) {
  const std::string* value = head.header("content-length");
  uint64_t n = 0;
  if (value == nullptr) return std::nullopt;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  // The whole value must be one number that fits 64 bits. "12x" or an overflow counts as no
  // announcement, and then only the limit bounds the body.
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

}  // namespace

boost::asio::awaitable<std::expected<Package, std::string>> download_package(
    std::shared_ptr<const api::HttpClient> client, std::string url, DownloadLimit limit,
    DownloadEvents events) {
  if (auto safe = check_fetch_address(url); !safe) co_return std::unexpected(safe.error());
  auto created = Package::create();
  if (!created) co_return std::unexpected(created.error());
  Package package = std::move(*created);

  // The transfer waits on its socket; head and pieces come here on the blocking pool, one
  // call at a time. A refusal set here stops the transfer at the next piece.
  int write_error = 0;
  std::optional<std::string> refusal;
  std::optional<uint64_t> announced;
  uint64_t received = 0;
  // The callbacks refer to locals of this coroutine, which stay alive in its frame while perform
  // is awaited.
  api::BodyStream stream{
      .stream_body = [](const api::HttpHead& head) { return head.status == 200; },
      .on_chunk =
          [&](std::span<const char> chunk) {
            // on_head returns nothing and so cannot stop the transfer itself; its refusal takes
            // effect here.
            if (refusal) return false;
            // Counted before anything is stored: with 100 bytes announced and pieces of 60 and 50,
            // the second makes 110 and is refused unwritten.
            received += chunk.size();
            if (announced && received > *announced) {
              refusal =
                  std::string(kPackageLongerThanAnnouncedPrefix) + std::to_string(*announced) + " Bytes)";
              return false;
            }
            if (received > limit.bytes) {
              refusal = limit.refusal;
              return false;
            }
            if (!package.append(chunk.data(), chunk.size())) {
              // Kept at once, because errno belongs to this thread and later calls may overwrite
              // it before the text is made.
              write_error = errno;
              return false;
            }
            if (events.progress) events.progress(chunk.size());
            return true;
          },
      .on_head =
          [&](const api::HttpHead& head) {
            announced = content_length(head);
            if (announced && *announced > limit.bytes) {
              refusal = limit.refusal;
              return;
            }
            if (events.started) events.started(announced);
          },
  };
  if (auto* rt = runtime::Runtime::current()) stream.consumer = rt->blocking_pool().get_executor();
  api::HttpRequest request{.method = "GET", .url = url};
  request.check_redirect = refused_redirect;
  auto response = co_await client->perform(std::move(request), &stream);
  // Asked before the response, so the text names the cause recorded by the callbacks even if the
  // stopped transfer also comes back as an error.
  if (refusal) co_return std::unexpected(*refusal);
  if (write_error != 0) {
    co_return std::unexpected(std::string(kPackageNotSavedPrefix) + std::string(std::strerror(write_error)));
  }
  if (!response) co_return std::unexpected(std::string(kDownloadFailedPrefix) + response.error().message);
  // stream_body accepts only status 200, so with any other status the Package does not hold the
  // wanted file.
  if (response->head.status != 200) {
    co_return std::unexpected(std::string(kDownloadFailedPrefix) + "HTTP " +
                              std::to_string(response->head.status));
  }
  if (events.finished) events.finished();
  co_return std::move(package);
}

}  // namespace quorvel::update

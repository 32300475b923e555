#include "update/download.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <system_error>

#include "runtime/runtime.hpp"
#include "update/address.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

namespace fs = std::filesystem;

std::expected<PrivateFolder, std::string> PrivateFolder::create(const fs::path& base) {
  std::string pattern = (base / "quorvel-update-XXXXXX").string();
  // mkdtemp makes the folder 0700 and never reuses one that exists.
  if (mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected(std::string(kDownloadFolderFailedPrefix) + std::string(std::strerror(errno)));
  }
  return PrivateFolder(fs::path(pattern));
}

PrivateFolder::~PrivateFolder() {
  if (path_.empty()) return;
  std::error_code ec;
  fs::remove_all(path_, ec);
}

OpenFile::~OpenFile() {
  if (fd_ >= 0) close(fd_);
}

namespace {

bool write_all(int fd, const char* data, size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::optional<uint64_t> content_length(const api::HttpHead& head) {
  const std::string* value = head.header("content-length");
  uint64_t n = 0;
  if (value == nullptr) return std::nullopt;
  auto [end, ec] = std::from_chars(value->data(), value->data() + value->size(), n);
  if (ec != std::errc() || end != value->data() + value->size()) return std::nullopt;
  return n;
}

}  // namespace

boost::asio::awaitable<std::expected<OpenFile, std::string>> download_to(
    std::shared_ptr<const api::HttpClient> client, std::string url, fs::path file, DownloadEvents events) {
  if (auto safe = check_fetch_address(url); !safe) co_return std::unexpected(safe.error());
  const int fd = open(file.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    co_return std::unexpected(std::string(kPackageNotCreatedPrefix) + std::string(std::strerror(errno)));
  }
  OpenFile out(std::move(file), fd);

  // The transfer waits on its socket; the writes run on the blocking pool, one at a time.
  int write_error = 0;
  api::BodyStream stream{
      .stream_body = [](const api::HttpHead& head) { return head.status == 200; },
      .on_chunk =
          [&](std::span<const char> chunk) {
            if (!write_all(fd, chunk.data(), chunk.size())) {
              write_error = errno;
              return false;
            }
            if (events.progress) events.progress(chunk.size());
            return true;
          },
      .on_head =
          [&events](const api::HttpHead& head) {
            if (events.started) events.started(content_length(head));
          },
  };
  if (auto* rt = runtime::Runtime::current()) stream.consumer = rt->blocking_pool().get_executor();
  api::HttpRequest request{.method = "GET", .url = url};
  auto response = co_await client->perform(std::move(request), &stream);
  if (write_error != 0) {
    co_return std::unexpected(std::string(kPackageNotSavedPrefix) + std::string(std::strerror(write_error)));
  }
  if (!response) co_return std::unexpected("Download fehlgeschlagen: " + response.error().message);
  if (response->head.status != 200) {
    co_return std::unexpected("Download fehlgeschlagen: HTTP " + std::to_string(response->head.status));
  }
  // Named, not a temporary: g++ 12 destroys a lambda temporary in a co_await twice.
  auto flush = [fd] { return fsync(fd) == 0 ? 0 : errno; };
  int flush_error = 0;
  try {
    flush_error = co_await runtime::run_blocking(flush);
  } catch (const runtime::BackgroundTaskFailed& e) {
    co_return std::unexpected(std::string("Download fehlgeschlagen: ") + e.what());
  }
  if (flush_error != 0) {
    co_return std::unexpected(std::string(kPackageNotSavedPrefix) + std::string(std::strerror(flush_error)));
  }
  if (events.finished) events.finished();
  co_return std::move(out);
}

}  // namespace quorvel::update

#include "update/download.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
#include <system_error>

#include "runtime/runtime.hpp"
#include "update/address.hpp"

namespace quorvel::update {

namespace fs = std::filesystem;

std::expected<PrivateFolder, std::string> PrivateFolder::create(const fs::path& base) {
  std::string pattern = (base / "quorvel-update-XXXXXX").string();
  // mkdtemp makes the folder 0700 and never reuses one that exists.
  if (mkdtemp(pattern.data()) == nullptr) {
    return std::unexpected("Download-Ordner konnte nicht angelegt werden: " + std::string(std::strerror(errno)));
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
    co_return std::unexpected("Paket konnte nicht angelegt werden: " + std::string(std::strerror(errno)));
  }
  OpenFile out(std::move(file), fd);

  // Named, capturing by reference: g++ 12 destroys a lambda temporary in a co_await twice.
  auto transfer = [&]() -> std::expected<void, std::string> {
    bool write_failed = false;
    api::BodyStream stream{
        .stream_body =
            [&](const api::HttpHead& head) {
              if (head.status != 200) return false;
              if (events.started) events.started(content_length(head));
              return true;
            },
        .on_chunk =
            [&](std::span<const char> chunk) {
              if (!write_all(fd, chunk.data(), chunk.size())) {
                write_failed = true;
                return false;
              }
              if (events.progress) events.progress(chunk.size());
              return true;
            },
    };
    auto response = client->perform({.method = "GET", .url = url}, &stream);
    if (write_failed) return std::unexpected("Paket konnte nicht gespeichert werden: " + std::string(std::strerror(errno)));
    if (!response) return std::unexpected("Download fehlgeschlagen: " + response.error().message);
    if (response->head.status != 200) {
      return std::unexpected("Download fehlgeschlagen: HTTP " + std::to_string(response->head.status));
    }
    if (fsync(fd) != 0) return std::unexpected("Paket konnte nicht gespeichert werden: " + std::string(std::strerror(errno)));
    if (events.finished) events.finished();
    return {};
  };
  std::expected<void, std::string> result;
  try {
    result = co_await runtime::run_blocking(std::ref(transfer));
  } catch (const runtime::BackgroundTaskFailed& e) {
    result = std::unexpected(std::string("Download fehlgeschlagen: ") + e.what());
  }
  if (!result) co_return std::unexpected(result.error());
  co_return std::move(out);
}

}  // namespace quorvel::update

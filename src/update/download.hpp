#pragma once
// The package download: into a folder only this user can enter, as one open file that the
// check and the install then both read.
#include <boost/asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "api/http_client.hpp"

namespace quorvel::update {

// A fresh 0700 folder under `base`; removed with its content when the value goes.
class PrivateFolder {
 public:
  static std::expected<PrivateFolder, std::string> create(const std::filesystem::path& base);
  PrivateFolder(PrivateFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}
  PrivateFolder& operator=(PrivateFolder&&) = delete;
  ~PrivateFolder();
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit PrivateFolder(std::filesystem::path path) : path_(std::move(path)) {}
  std::filesystem::path path_;
};

// An open file; the descriptor closes with the value.
class OpenFile {
 public:
  OpenFile(std::filesystem::path path, int fd) : path_(std::move(path)), fd_(fd) {}
  OpenFile(OpenFile&& other) noexcept : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}
  OpenFile& operator=(OpenFile&&) = delete;
  ~OpenFile();
  const std::filesystem::path& path() const { return path_; }
  int fd() const { return fd_; }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

struct DownloadEvents {
  std::function<void(std::optional<uint64_t> content_length)> started;
  std::function<void(uint64_t chunk_length)> progress;
  std::function<void()> finished;
};

// GETs `url` (checked with check_fetch_address) into `folder`/`name`. Runs the transfer on
// the blocking pool of the current runtime; the events come from there, in order.
boost::asio::awaitable<std::expected<OpenFile, std::string>> download_to(
    std::shared_ptr<const api::HttpClient> client, std::string url, std::filesystem::path file,
    DownloadEvents events);

}  // namespace quorvel::update

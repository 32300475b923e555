#include "account/token_store.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "account/secret_store.hpp"
#include "platform/fatal.hpp"
#include "platform/sys_error.hpp"
#include "runtime/runtime.hpp"

namespace quorvel::account {

namespace fs = std::filesystem;

namespace {

struct FileFault {
  std::string context;
  std::string cause;
};

std::string report_text(const FileFault& fault) {
  return "Failed to persist auth token: " + fault.context + "\n\nCaused by:\n    " + fault.cause;
}

FileFault fault(std::string context, const fs::path& path, int error_number) {
  return FileFault{std::move(context) + path.string(), platform::os_error_text(error_number)};
}

// Creates every missing folder owner-only; folders that exist stay as they are.
std::optional<FileFault> ensure_folder(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  fs::path built;
  for (const auto& part : folder) {
    built /= part;
    if (::mkdir(built.c_str(), 0700) == 0) continue;
    int err = errno;
    struct stat st {};
    if (err == EEXIST && ::stat(built.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
    return fault("Failed to create token directory: ", folder, err);
  }
  return std::nullopt;
}

// Writes the token to a fresh owner-only sibling and renames it over the file, so a reader
// sees the old token or the new one and never a mixture or a truncated file.
std::optional<FileFault> write_token_file(const fs::path& file, const std::string& token) {
  fs::path temp_pattern = file;
  temp_pattern += ".XXXXXX";
  std::string temp = temp_pattern.string();
  int fd = ::mkostemp(temp.data(), O_CLOEXEC);  // mode 0600
  if (fd < 0) return fault("Failed to open token file for writing: ", file, errno);
  auto give_up = [&](std::string context, int err) {
    ::close(fd);
    ::unlink(temp.c_str());
    return fault(std::move(context), file, err);
  };
  std::size_t written = 0;
  while (written < token.size()) {
    ssize_t n = ::write(fd, token.data() + written, token.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return give_up("Failed to write token to file: ", n < 0 ? errno : EIO);
    written += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fault("Failed to flush token file: ", file, err);
  }
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    int err = errno;
    ::unlink(temp.c_str());
    return fault("Failed to write token to file: ", file, err);
  }
  return std::nullopt;
}

std::optional<FileFault> remove_token_file(const fs::path& file) {
  struct stat st {};
  // A failing question counts as no file.
  if (::lstat(file.c_str(), &st) != 0) return std::nullopt;
  if (::unlink(file.c_str()) != 0) return fault("Failed to remove token file: ", file, errno);
  return std::nullopt;
}

// The token's own folder is usually made first by start-up for config.json, with the default
// mode: it becomes owner-only before the token goes in. A folder that is a link or not ours
// is left alone; the file itself is owner-only either way.
void make_owner_only(const fs::path& folder) {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return;
  struct stat st {};
  if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 077) != 0) (void)::fchmod(fd, 0700);
  ::close(fd);
}

std::optional<FileFault> persist_in_file(const fs::path& file, const std::optional<std::string>& token) {
  if (auto f = ensure_folder(file.parent_path())) return f;
  if (!token) return remove_token_file(file);
  make_owner_only(file.parent_path());
  return write_token_file(file, *token);
}

std::optional<FileFault> persist_in_secret_store(const fs::path& file,
                                                 const std::optional<std::string>& token) {
  if (token) {
    // A store that refuses the token leaves the file as the place that keeps it.
    if (!secret_store_save(file, *token)) return persist_in_file(file, token);
  } else if (auto cleared = secret_store_clear(file); !cleared) {
    return FileFault{"Failed to remove token from the secret store", cleared.error()};
  }
  // The store holds the truth now; an older file would shadow it at the next start.
  return remove_token_file(file);
}

}  // namespace

std::optional<std::string> persist_token(const fs::path& token_file,
                                         const std::optional<std::string>& token) {
  std::optional<FileFault> f = secret_store_available() ? persist_in_secret_store(token_file, token)
                                                        : persist_in_file(token_file, token);
  if (!f) return std::nullopt;
  return report_text(*f);
}

boost::asio::awaitable<void> set_token(api::ApiClient& client, std::optional<std::string> token) {
  {
    auto config = co_await client.config->lock();
    config->bearer_access_token = token;
  }
  // By reference: this frame outlives the wait, and a job holding strings by value was seen
  // to be destroyed twice by g++ 12 inside run_blocking.
  const std::filesystem::path file = client.token_file;
  std::optional<std::string> report =
      co_await runtime::run_blocking([&file, &token] { return persist_token(file, token); });
  if (report) platform::warn_line(*report);
}

std::optional<std::string> load_stored_token(const fs::path& token_file) {
  if (!secret_store_available()) return api::read_stored_token(token_file);
  if (auto from_file = api::read_stored_token(token_file)) {
    if (secret_store_save(token_file, *from_file)) (void)remove_token_file(token_file);
    return from_file;
  }
  auto stored = secret_store_lookup(token_file);
  if (!stored || !*stored || (*stored)->empty()) return std::nullopt;
  return *stored;
}

}  // namespace quorvel::account

#include "platform/read_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace quorvel::platform {

namespace {

std::unexpected<ReadFileError> failed(ReadFileError::Kind kind, int os_error = 0) {
  return std::unexpected(ReadFileError{kind, os_error});
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

bool ReadFileError::missing() const {
  return kind == Kind::System && (os_error == ENOENT || os_error == ENOTDIR);
}

std::expected<std::string, ReadFileError> read_file(const std::filesystem::path& path, size_t limit) {
  using Kind = ReadFileError::Kind;
  // Non-blocking, so a FIFO opens at once instead of waiting for a writer; no controlling
  // terminal from a link to a tty.
  const Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return failed(Kind::System, errno);
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return failed(Kind::System, errno);
  // A folder keeps the system's own word for it, as a read of it would give.
  if (S_ISDIR(st.st_mode)) return failed(Kind::System, EISDIR);
  if (!S_ISREG(st.st_mode)) return failed(Kind::NotRegular);
  if (st.st_size > 0 && static_cast<uintmax_t>(st.st_size) > limit) return failed(Kind::TooLarge);
  // A regular file is read as any blocking read would read it.
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return failed(Kind::System, errno);

  std::string bytes;
  // The reported size is only a first guess for the buffer; the count of bytes read decides.
  bytes.reserve(static_cast<size_t>(st.st_size));
  char buffer[65536];
  for (;;) {
    // One byte past the limit at most, which is enough to tell that the file is larger.
    const size_t room = limit - bytes.size();
    const ssize_t n = ::read(fd.get(), buffer, room < sizeof buffer ? room + 1 : sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return failed(Kind::System, errno);
    }
    if (n == 0) break;
    const auto got = static_cast<size_t>(n);
    if (got > room) return failed(Kind::TooLarge);
    bytes.append(buffer, got);
  }
  return bytes;
}

}  // namespace quorvel::platform

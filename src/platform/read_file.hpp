#pragma once
// Reading a whole file into memory. Every file the launcher reads goes through here, so that
// a fault (a folder where the file should be, a read error) is a value and never an exception:
// libstdc++'s stream buffer throws from a failed read() whatever the stream's mask says.
// Only regular files are read, and only up to the caller's limit: a pipe in the file's place
// would block the open for ever, and a link to a device such as /dev/zero never ends.
#include <cstddef>
#include <expected>
#include <filesystem>
#include <string>

namespace quorvel::platform {

struct ReadFileError {
  enum class Kind {
    System,      // a step (open, fstat, read) failed, or a folder was opened (EISDIR):
                 // `os_error` holds the errno
    NotRegular,  // a pipe, device or socket stands where the file should be
    TooLarge,    // the file holds more bytes than the caller's limit
  };
  Kind kind = Kind::System;
  int os_error = 0;

  // The file, or a folder on its way, does not exist.
  bool missing() const;
};

// The file's bytes, at most `limit` of them. Never blocks on what it opens; the size the
// system reports is not trusted (/proc files report 0), the bytes read are counted.
// Blocking as any file read is.
std::expected<std::string, ReadFileError> read_file(const std::filesystem::path& path, size_t limit);

}  // namespace quorvel::platform

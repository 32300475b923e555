#include "platform/read_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;
using Kind = ReadFileError::Kind;

constexpr size_t kLimit = 300'000;

TEST(ReadFile, GivesEveryByteUpToTheLimit) {
  testing::TempDir dir;
  // Larger than one read, with a NUL inside.
  std::string big(200'000, 'x');
  big[1000] = '\0';
  testing::write_file(dir / "big", big);
  testing::write_file(dir / "empty", "");
  testing::write_file(dir / "at-limit", std::string(kLimit, 'y'));
  fs::create_symlink(dir / "big", dir / "link");

  EXPECT_EQ(read_file(dir / "big", kLimit), big);
  EXPECT_EQ(read_file(dir / "link", kLimit), big);
  EXPECT_EQ(read_file(dir / "empty", kLimit), std::string());
  EXPECT_EQ(read_file(dir / "at-limit", kLimit), std::string(kLimit, 'y'));
  // The kernel reports size 0 for it: only what is read counts.
  const auto own = read_file("/proc/self/cmdline", kLimit);
  ASSERT_TRUE(own.has_value());
  EXPECT_NE(own->find("platform_tests"), std::string::npos) << *own;
}

TEST(ReadFile, RefusesWhatIsNoRegularFileOrTooLargeWithoutBlocking) {
  testing::TempDir dir;
  fs::create_directory(dir / "folder");
  testing::write_file(dir / "file", "f");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_symlink("/dev/zero", dir / "zero");
  fs::create_symlink(dir / "loop", dir / "loop");
  testing::write_file(dir / "over", std::string(kLimit + 1, 'z'));
  // Sparse: the size alone refuses it, nothing of it is read.
  testing::write_file(dir / "huge", "");
  fs::resize_file(dir / "huge", uintmax_t{1} << 34);

  const struct {
    fs::path path;
    size_t limit;
    Kind kind;
    int os_error;
  } cases[] = {
      {dir / "missing", kLimit, Kind::System, ENOENT},
      {dir / "file" / "below", kLimit, Kind::System, ENOTDIR},
      {dir / "loop", kLimit, Kind::System, ELOOP},
      {dir / "folder", kLimit, Kind::System, EISDIR},  // as a read of it would say
      {dir / "fifo", kLimit, Kind::NotRegular, 0},     // no writer: a plain open would wait for ever
      {dir / "zero", kLimit, Kind::NotRegular, 0},     // would never end
      {dir / "over", kLimit, Kind::TooLarge, 0},
      {dir / "huge", kLimit, Kind::TooLarge, 0},
      // Reports size 0 but holds more than the limit: the count of bytes read stops it.
      {"/proc/self/maps", 16, Kind::TooLarge, 0},
  };
  for (const auto& c : cases) {
    auto read = read_file(c.path, c.limit);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().kind, c.kind) << c.path;
    EXPECT_EQ(read.error().os_error, c.os_error) << c.path;
    EXPECT_EQ(read.error().missing(), c.os_error == ENOENT || c.os_error == ENOTDIR) << c.path;
  }
}

}  // namespace
}  // namespace quorvel::platform

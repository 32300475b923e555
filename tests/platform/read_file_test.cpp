#include "platform/read_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_dir.hpp"

namespace quorvel::platform {
namespace {

namespace fs = std::filesystem;

TEST(ReadFile, GivesEveryByteOrTheErrnoOfTheFault) {
  testing::TempDir dir;
  // Larger than one read, with a NUL inside.
  std::string big(200'000, 'x');
  big[1000] = '\0';
  testing::write_file(dir / "big", big);
  testing::write_file(dir / "empty", "");
  fs::create_directory(dir / "folder");
  testing::write_file(dir / "file", "f");

  EXPECT_EQ(read_file(dir / "big"), big);
  EXPECT_EQ(read_file(dir / "empty"), std::string());
  const std::pair<fs::path, int> faults[] = {
      {dir / "missing", ENOENT},
      {dir / "folder", EISDIR},  // a folder opens; its read fails (and a stream would throw)
      {dir / "file" / "below", ENOTDIR},
  };
  for (const auto& [path, errno_value] : faults) {
    auto read = read_file(path);
    ASSERT_FALSE(read) << path;
    EXPECT_EQ(read.error(), errno_value) << path;
  }
}

}  // namespace
}  // namespace quorvel::platform

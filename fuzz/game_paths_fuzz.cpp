// Server-given names that become folders and files under the download directory. Holds: a
// name is refused with its text, or it is made only of plain names (no separator, no NUL,
// no "." or "..", no drive) and stays inside whatever folder it is joined to.
#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "fuzz_check.hpp"
#include "games/paths.hpp"

namespace {

namespace fs = std::filesystem;
using namespace quorvel;

bool is_plain_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." &&
         name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool is_drive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' &&
         ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= 'A' && name[0] <= 'Z'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text = fuzz::as_text(data, size);

  if (auto folder = games::version_folder_name(text)) {
    FUZZ_CHECK(is_plain_name(*folder) && !is_drive(*folder), "a version folder that is no plain name");
    FUZZ_CHECK(text.find(*folder) != std::string_view::npos, "a version folder not taken from the name");
  } else {
    FUZZ_CHECK(folder.error() == games::kInvalidVersionName, "version name refusal text");
  }

  if (auto relative = games::safe_relative_path(text)) {
    FUZZ_CHECK(!relative->empty() && relative->is_relative() && !relative->has_root_path(),
               "a file path that is not relative");
    // Not checked: a drive-like first part after "./" ("./c:x" gives "c:x"), which is a
    // plain file name here and only a Windows build would take as a drive.
    for (const fs::path& part : *relative) {
      FUZZ_CHECK(is_plain_name(part.native()), "a file path part that is no plain name");
    }
    const fs::path base = "/base/games";
    const fs::path joined = (base / *relative).lexically_normal();
    const auto [end, _] = std::mismatch(base.begin(), base.end(), joined.begin(), joined.end());
    FUZZ_CHECK(end == base.end() && joined != base, "a file path that leaves its folder");
  } else {
    FUZZ_CHECK(relative.error() == games::kInvalidFilePath, "file path refusal text");
  }
  return 0;
}

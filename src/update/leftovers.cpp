#include "update/leftovers.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/folder_fd.hpp"
#include "platform/folders.hpp"
#include "platform/remove_tree.hpp"
#include "platform/sys_error.hpp"
#include "update/texts.hpp"

namespace quorvel::update {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kFolderPrefix = "quorvel-update-";
constexpr std::string_view kSiblingInfix = ".update-";
// mkdtemp and mkostemp replace six X by letters and digits.
constexpr size_t kRandomPart = 6;
// What earlier builds downloaded into their folder: the package, under one of these names.
constexpr std::string_view kPackageFiles[] = {"update.deb", "update.AppImage"};

bool random_part(std::string_view text) {
  if (text.size() != kRandomPart) return false;
  for (const char c : text) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum) return false;
  }
  return true;
}

std::vector<std::string> entries_of(const fs::path& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (const dirent* entry = readdir(dir)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

std::optional<fs::path> real_path(const fs::path& path) {
  std::error_code ec;
  return platform::canonical_path(path, ec);
}

// Whether `path` is ours: this user's, of the kind asked for, and not a link.
bool ours(const fs::path& path, mode_t kind) {
  struct stat st {};
  return lstat(path.c_str(), &st) == 0 && (st.st_mode & S_IFMT) == kind && st.st_uid == getuid();
}

// The files this user's processes hold open, read from /proc once and only when needed.
class OpenFiles {
 public:
  bool holds(const fs::path& path) {
    if (!paths_) paths_ = scan();
    const std::string inside = path.string() + "/";
    for (const std::string& open : *paths_) {
      if (open == path.string() || open.starts_with(inside)) return true;
    }
    return false;
  }

 private:
  static std::vector<std::string> scan() {
    std::vector<std::string> paths;
    const uid_t me = getuid();
    for (const std::string& pid : entries_of("/proc")) {
      if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
      const fs::path fds = fs::path("/proc") / pid / "fd";
      struct stat st {};
      if (stat((fs::path("/proc") / pid).c_str(), &st) != 0 || st.st_uid != me) continue;
      for (const std::string& fd : entries_of(fds)) {
        char target[4096];
        const ssize_t n = readlink((fds / fd).c_str(), target, sizeof target);
        if (n > 0) paths.emplace_back(target, static_cast<size_t>(n));
      }
    }
    return paths;
  }
  std::optional<std::vector<std::string>> paths_;
};

// A download folder as the updater left it: made by mkdtemp (this user's, 0700), holding
// nothing or its one package file. A folder of the user's that only has a name like it
// holds anything else and stays.
std::optional<platform::FileId> leftover_folder(int temp, const std::string& name) {
  auto folder = platform::open_folder_at(temp, name);
  if (!folder) return std::nullopt;
  struct stat st {};
  if (fstat(folder->get(), &st) != 0 || st.st_uid != getuid() || (st.st_mode & 07777) != 0700) {
    return std::nullopt;
  }
  auto names = platform::names_in(folder->get());
  if (!names || names->size() > 1) return std::nullopt;
  for (const std::string& file : *names) {
    struct stat entry {};
    const bool package =
        std::find(std::begin(kPackageFiles), std::end(kPackageFiles), file) != std::end(kPackageFiles);
    if (!package || fstatat(folder->get(), file.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(entry.st_mode)) {
      return std::nullopt;
    }
  }
  return platform::FileId::of(st);
}

void remove_folder(const fs::path& temp, int temp_fd, const std::string& name, const platform::FileId& id,
                   const std::function<void(std::string)>& warn) {
  const platform::TreeRemoval removal{.base = temp, .base_fd = temp_fd, .inside = name, .expected = id};
  if (auto removed = platform::remove_tree(removal); !removed) {
    warn(std::string(kLeftoverNotRemovedPrefix) + (temp / name).string() + ": " +
         platform::os_error_text(removed.error()));
  }
}

void remove_file(const fs::path& file, const std::function<void(std::string)>& warn) {
  // Gone meanwhile is fine: its update renamed it into place.
  if (unlink(file.c_str()) != 0 && errno != ENOENT) {
    warn(std::string(kLeftoverNotRemovedPrefix) + file.string() + ": " + platform::os_error_text(errno));
  }
}

}  // namespace

void remove_update_leftovers(const fs::path& temp_dir, const fs::path& image,
                             const std::function<void(std::string)>& warn) {
  OpenFiles open;
  // Compared with what /proc names: the folders with every link resolved.
  auto temp = real_path(temp_dir);
  auto temp_folder = temp ? platform::open_folder_inside(*temp, {}) : std::unexpected(ENOENT);
  // Listed from the folder held open, the one its leftovers are removed from.
  auto names = temp_folder ? platform::names_in(temp_folder->get()) : std::unexpected(ENOENT);
  if (names) {
    for (const std::string& name : *names) {
      if (!name.starts_with(kFolderPrefix) ||
          !random_part(std::string_view(name).substr(kFolderPrefix.size()))) {
        continue;
      }
      const auto id = leftover_folder(temp_folder->get(), name);
      if (id && !open.holds(*temp / name)) remove_folder(*temp, temp_folder->get(), name, *id, warn);
    }
  }
  if (image.empty() || !image.is_absolute()) return;
  std::vector<fs::path> images{image};
  if (auto target = real_path(image); target && *target != image) images.push_back(*target);
  for (const fs::path& one : images) {
    auto folder = real_path(one.parent_path());
    if (!folder) continue;
    const std::string prefix = "." + one.filename().string() + std::string(kSiblingInfix);
    for (const std::string& name : entries_of(*folder)) {
      if (!name.starts_with(prefix) || !random_part(std::string_view(name).substr(prefix.size()))) continue;
      const fs::path file = *folder / name;
      if (ours(file, S_IFREG) && !open.holds(file)) remove_file(file, warn);
    }
  }
}

}  // namespace quorvel::update

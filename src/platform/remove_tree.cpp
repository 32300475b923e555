#include "platform/remove_tree.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace quorvel::platform {

namespace fs = std::filesystem;
using Result = std::expected<void, int>;

namespace {

// Someone else changing the same entry again and again must not keep the removal going.
constexpr int kAttempts = 8;

// A read-only folder of ours keeps its entries from going until its owner may write it.
bool made_writable(int folder) {
  struct stat st {};
  return ::fstat(folder, &st) == 0 && (st.st_mode & S_IRWXU) != S_IRWXU &&
         ::fchmod(folder, (st.st_mode & 07777) | S_IRWXU) == 0;
}

bool denied(int error) { return error == EACCES || error == EPERM; }

Result clear(int folder, const fs::path& path, const RemovalHook& hook);

// `name` in `parent`, whatever it is; a folder with all its content.
Result remove_named(int parent, const std::string& name, const std::optional<FileId>& expected,
                    const fs::path& path, const RemovalHook& hook) {
  bool tried_writable = false;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    struct stat st {};
    if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return {};
      return std::unexpected(errno);
    }
    if (!S_ISDIR(st.st_mode)) {
      if (expected) return std::unexpected(ESTALE);
      if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return {};
      if (errno == EISDIR) continue;  // a folder took its place meanwhile
      if (denied(errno) && !tried_writable && made_writable(parent)) {
        tried_writable = true;
        continue;
      }
      return std::unexpected(errno);
    }
    if (expected && FileId::of(st) != *expected) return std::unexpected(ESTALE);
    if (hook) hook(path);
    auto opened = open_folder_at(parent, name);
    if (!opened) {
      const int error = opened.error();
      if (error == ENOENT || error == ELOOP || error == ENOTDIR) continue;  // changed meanwhile
      if (denied(error) && !tried_writable &&
          ::fchmodat(parent, name.c_str(), (st.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW) == 0) {
        tried_writable = true;
        continue;
      }
      return std::unexpected(error);
    }
    const auto held = id_of(opened->get());
    if (!held) return std::unexpected(held.error());
    if (*held != FileId::of(st)) {
      if (expected) return std::unexpected(ESTALE);
      continue;  // replaced between the look and the open
    }
    if (Result cleared = clear(opened->get(), path, hook); !cleared) return cleared;
    // The name must still lead to the folder just emptied; whatever stands there instead is
    // looked at afresh (it is inside what is being removed), unless one folder was asked for.
    struct stat now {};
    if (::fstatat(parent, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno == ENOENT) return {};  // moved away: its content is gone, the folder is not ours to chase
      return std::unexpected(errno);
    }
    if (!S_ISDIR(now.st_mode) || FileId::of(now) != *held) {
      if (expected) return std::unexpected(ESTALE);
      continue;
    }
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return {};
    if (errno == ENOTEMPTY || errno == EEXIST) continue;  // something arrived meanwhile
    if (denied(errno) && !tried_writable && made_writable(parent)) {
      tried_writable = true;
      continue;
    }
    return std::unexpected(errno);
  }
  return std::unexpected(EAGAIN);
}

Result clear(int folder, const fs::path& path, const RemovalHook& hook) {
  auto names = names_in(folder);
  if (!names && denied(names.error()) && made_writable(folder)) names = names_in(folder);
  if (!names) return std::unexpected(names.error());
  Result first;
  for (const std::string& name : *names) {
    Result removed = remove_named(folder, name, std::nullopt, path / name, hook);
    if (!removed && first) first = removed;
  }
  return first;
}

}  // namespace

Result remove_tree(const TreeRemoval& removal) {
  const fs::path inside = removal.inside.relative_path().lexically_normal();
  fs::path name = inside.filename();
  if (name.empty()) name = inside.parent_path().filename();  // "a/b/" names b
  if (name.empty() || name == "." || name == "..") return std::unexpected(EINVAL);
  const fs::path parent_path = (inside / "").parent_path().parent_path();
  auto parent = removal.base_fd >= 0 ? open_folder_inside(removal.base_fd, parent_path)
                                     : open_folder_inside(removal.base, parent_path);
  if (!parent) {
    if (parent.error() == ENOENT) return {};
    return std::unexpected(parent.error());
  }
  const fs::path path = parent_path / name;
  if (!removal.content_only) {
    return remove_named(parent->get(), name.native(), removal.expected, path, removal.hook);
  }
  if (removal.hook) removal.hook(path);
  auto folder = open_folder_at(parent->get(), name.native());
  if (!folder) {
    if (folder.error() == ENOENT) return {};
    return std::unexpected(folder.error());
  }
  if (removal.expected) {
    const auto held = id_of(folder->get());
    if (!held) return std::unexpected(held.error());
    if (*held != *removal.expected) return std::unexpected(ESTALE);
  }
  return clear(folder->get(), path, removal.hook);
}

}  // namespace quorvel::platform

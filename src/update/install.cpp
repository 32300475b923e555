#include "update/install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "update/texts.hpp"

extern char** environ;

namespace quorvel::update {

namespace fs = std::filesystem;

namespace {

std::string failed(std::string_view what) { return std::string(what) + ": " + std::strerror(errno); }

bool copy_fd(int from, int to) {
  std::vector<char> buffer(1 << 16);
  off_t offset = 0;
  for (;;) {
    const ssize_t n = pread(from, buffer.data(), buffer.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = write(to, buffer.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
    offset += n;
  }
}

std::expected<void, std::string> replace_image(const fs::path& image, int fd) {
  const std::string not_replaced(kAppImageNotReplaced);
  if (image.empty() || !image.is_absolute()) {
    return std::unexpected(not_replaced + std::string(kAppImagePathNotAbsolute));
  }
  // A link stays a link: the file it leads to is the one replaced, beside itself.
  char* resolved = realpath(image.c_str(), nullptr);
  if (resolved == nullptr) return std::unexpected(failed(not_replaced));
  const fs::path target = resolved;
  std::free(resolved);
  struct stat old {};
  if (stat(target.c_str(), &old) != 0) return std::unexpected(failed(not_replaced));
  if (!S_ISREG(old.st_mode)) {
    return std::unexpected(not_replaced + ": " + image.string() + std::string(kAppImageNotAFileSuffix));
  }

  // Beside the target, so the rename stays on one file system and is atomic.
  std::string temp = (target.parent_path() / ("." + target.filename().string() + ".update-XXXXXX")).string();
  const int out = mkostemp(temp.data(), O_CLOEXEC);
  if (out < 0) return std::unexpected(failed(not_replaced));
  auto give_up = [&](std::string text) {
    close(out);
    unlink(temp.c_str());
    return std::unexpected(std::move(text));
  };
  if (!copy_fd(fd, out)) return give_up(failed(not_replaced));
  // The permission bits only: a set-user-ID or set-group-ID bit is nothing a download keeps.
  if (fchmod(out, (old.st_mode & 0777) | S_IXUSR) != 0) return give_up(failed(not_replaced));
  if (fsync(out) != 0) return give_up(failed(not_replaced));
  if (rename(temp.c_str(), target.c_str()) != 0) return give_up(failed(not_replaced));
  // Open until renamed: start-up's clean-up of an update's leftovers leaves a file in use.
  close(out);
  // The rename itself lasts only once the folder is on disk.
  if (const int dir = open(target.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return {};
}

std::expected<void, std::string> install_deb(const fs::path& elevate, const Package& package) {
  // The sealed package is dpkg's standard input, and dpkg opens it by name three times
  // (split check, control, contents): each open of /dev/stdin starts a new reading of that
  // same memory. pkexec keeps descriptors 0 to 2 for the program it runs, so what root reads
  // stays bound to the checked bytes even when this process ends or its descriptors change.
  std::string dpkg = "/usr/bin/dpkg", option = "-i", path = "/dev/stdin", program = elevate.string();
  char* argv[] = {program.data(), dpkg.data(), option.data(), path.data(), nullptr};
  auto not_started = [&program](int error) {
    return std::unexpected(std::string(kInstallNotStartedPrefix) + program + "): " + std::strerror(error));
  };
  // Whoever reads the descriptor itself instead, such as a prompt, finds its end, as with
  // /dev/null.
  if (lseek(package.fd(), 0, SEEK_END) < 0) return not_started(errno);
  posix_spawn_file_actions_t actions;
  if (const int rc = posix_spawn_file_actions_init(&actions); rc != 0) return not_started(rc);
  int rc = posix_spawn_file_actions_adddup2(&actions, package.fd(), STDIN_FILENO);
  pid_t pid = 0;
  if (rc == 0) rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return not_started(rc);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return std::unexpected(failed(kInstallNotFollowed));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // pkexec ends with 126 when the password dialog was dismissed and 127 when it is refused.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
    return std::unexpected(std::string(kInstallNotPermitted));
  }
  const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return std::unexpected(std::string(kDpkgFailedPrefix) + std::to_string(code));
}

}  // namespace

std::expected<void, std::string> install_verified(const InstallTarget& target, const Package& package) {
  if (target.kind == "appimage") return replace_image(target.appimage, package.fd());
  if (target.kind == "deb") return install_deb(target.elevate, package);
  return std::unexpected(std::string(kNoSelfUpdate));
}

}  // namespace quorvel::update

#include "games/process.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <cerrno>
#include <string_view>
#include <utility>

#include "platform/sys_error.hpp"

namespace quorvel::games {

namespace asio = boost::asio;
namespace fs = std::filesystem;

namespace {

// waitid on a pidfd (Linux 5.4); glibc 2.36 names neither it nor (for C++) pidfd_open.
constexpr idtype_t kWaitByPidfd = static_cast<idtype_t>(3);

constexpr std::string_view kApiUrlVariable = "QUORVEL_API_URL";
constexpr std::string_view kTicketVariable = "QUORVEL_TICKET";

bool names_variable(std::string_view entry, std::string_view name) {
  return entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=';
}

// Owns what posix_spawn needs and releases it on every path.
struct SpawnSetup {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attributes);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;
};

}  // namespace

std::vector<std::string> game_environment(const char* const* base, const std::optional<GameTicket>& ticket) {
  std::vector<std::string> out;
  for (const char* const* entry = base; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    if (names_variable(text, kApiUrlVariable) || names_variable(text, kTicketVariable)) continue;
    out.emplace_back(text);
  }
  if (ticket) {
    out.push_back(std::string(kApiUrlVariable) + "=" + ticket->api_url);
    out.push_back(std::string(kTicketVariable) + "=" + ticket->ticket);
  }
  return out;
}

GameProcess::GameProcess(GameProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), pidfd_(std::exchange(other.pidfd_, -1)) {}

GameProcess& GameProcess::operator=(GameProcess&& other) noexcept {
  if (this != &other) {
    close();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
  }
  return *this;
}

GameProcess::~GameProcess() { close(); }

void GameProcess::close() {
  if (pidfd_ >= 0) ::close(std::exchange(pidfd_, -1));
}

std::expected<GameProcess, std::string> start_process(const fs::path& executable, const fs::path& working_dir,
                                                      const std::vector<std::string>& environment) {
  // The working folder is entered before the program is looked up, so a relative path
  // would be taken from there.
  std::error_code ec;
  const fs::path program = fs::absolute(executable, ec);
  if (ec) return std::unexpected(platform::os_error_text(ec));

  SpawnSetup setup;
  int rc = posix_spawn_file_actions_addchdir_np(&setup.actions, working_dir.c_str());
  // Whatever the launcher has open (listener, HTTP sockets, files) stays with the launcher.
  if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);
  // A game starts with no blocked signals and a default SIGPIPE, whatever the launcher's
  // threads set for themselves.
  sigset_t none;
  sigset_t defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &none);
  if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
  if (rc == 0)
    rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  if (rc != 0) return std::unexpected(platform::os_error_text(rc));

  std::string program_text = program.string();
  std::vector<char*> argv{program_text.data(), nullptr};
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  for (const auto& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
  envp.push_back(nullptr);

  pid_t pid = -1;
  rc = posix_spawn(&pid, program_text.c_str(), &setup.actions, &setup.attributes, argv.data(), envp.data());
  if (rc != 0) return std::unexpected(platform::os_error_text(rc));
  // The child is not reaped before this descriptor exists, so its pid cannot be reused here.
  // Without one the wait ends at once (the session is closed, the game keeps running).
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return GameProcess(pid, pidfd);
}

asio::awaitable<void> wait_for_exit(GameProcess& process) {
  if (process.pidfd_ < 0) co_return;
  auto executor = co_await asio::this_coro::executor;
  asio::posix::stream_descriptor watch(executor, std::exchange(process.pidfd_, -1));
  boost::system::error_code ec;
  co_await watch.async_wait(asio::posix::stream_descriptor::wait_read,
                            asio::redirect_error(asio::use_awaitable, ec));
  // Readable means ended: reaping no longer blocks. After a failed wait, never block.
  siginfo_t info{};
  const int flags = ec ? (WEXITED | WNOHANG) : WEXITED;
  while (waitid(kWaitByPidfd, static_cast<id_t>(watch.native_handle()), &info, flags) == -1 &&
         errno == EINTR) {
  }
  process.pid_ = -1;
}

void allow_owner_execute(const fs::path& folder, const fs::path& file) {
  std::error_code ec;
  const fs::path real_folder = fs::canonical(folder, ec);
  if (ec) return;
  const fs::path real_file = fs::canonical(file, ec);
  if (ec) return;
  // A link inside the version folder must not make us touch a file elsewhere.
  auto [folder_end, file_at] =
      std::mismatch(real_folder.begin(), real_folder.end(), real_file.begin(), real_file.end());
  if (folder_end != real_folder.end() || file_at == real_file.end()) return;

  // Non-blocking, so a FIFO in the executable's place cannot stall the launch.
  const int fd = ::open(real_file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct stat st {};
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) == 0) {
    (void)fchmod(fd, (st.st_mode & 07777) | S_IXUSR);
  }
  ::close(fd);
}

}  // namespace quorvel::games

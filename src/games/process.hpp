#pragma once
// Starting a game as a child process and waiting for its end without holding a thread.
#include <sys/types.h>

#include <boost/asio/awaitable.hpp>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::games {

// What the game is told about its play session; both variables are set, or neither.
struct GameTicket {
  std::string api_url;  // QUORVEL_API_URL
  std::string ticket;   // QUORVEL_TICKET; a credential, never logged
};

// The launcher's environment ("NAME=value" entries) for a game: the two session variables
// are always taken out and, with a ticket, added again with this session's values, so the
// game never sees only one of them or a stale one inherited by the launcher.
std::vector<std::string> game_environment(const char* const* base, const std::optional<GameTicket>& ticket);

// A started game. Owns the descriptor that signals its end; dropping it never ends the game.
class GameProcess {
 public:
  GameProcess() = default;
  GameProcess(pid_t pid, int pidfd) : pid_(pid), pidfd_(pidfd) {}
  GameProcess(GameProcess&& other) noexcept;
  GameProcess& operator=(GameProcess&& other) noexcept;
  GameProcess(const GameProcess&) = delete;
  GameProcess& operator=(const GameProcess&) = delete;
  ~GameProcess();

  pid_t pid() const { return pid_; }

  friend boost::asio::awaitable<void> wait_for_exit(GameProcess& process);

 private:
  void close();
  pid_t pid_ = -1;
  int pidfd_ = -1;
};

// Resolves once the process has ended and is reaped, on the awaiting coroutine's executor;
// no thread waits meanwhile. A failure of the wait itself (no descriptor, say) also
// resolves: the caller treats it as the end.
boost::asio::awaitable<void> wait_for_exit(GameProcess& process);

// Starts the executable with no arguments in working_dir, with the given environment and the
// launcher's standard handles; no shell, and no other descriptor of the launcher reaches it.
// Fails with the system's text, e.g. "No such file or directory (os error 2)".
std::expected<GameProcess, std::string> start_process(const std::filesystem::path& executable,
                                                      const std::filesystem::path& working_dir,
                                                      const std::vector<std::string>& environment);

// Gives the owner the execute bit on file (downloads carry none), only when it is a regular
// file that really lies inside folder. Problems are left for the start to report.
void allow_owner_execute(const std::filesystem::path& folder, const std::filesystem::path& file);

}  // namespace quorvel::games

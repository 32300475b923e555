#pragma once
// One launcher per user and configuration folder: the first start holds an abstract Unix
// socket named after the identifier; a later start connects, hands over its arguments and
// working folder, and ends. Abstract names need no session bus and vanish with the process
// that holds them.
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::shell {

using SecondInstanceHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;

// Held by the first instance. Move-only; the name is free again when it is released or
// destroyed.
class InstanceGuard {
 public:
  InstanceGuard(int listen_fd, std::string name) : fd_(listen_fd), name_(std::move(name)) {}
  InstanceGuard(InstanceGuard&& other) noexcept;
  InstanceGuard& operator=(InstanceGuard&& other) noexcept;
  InstanceGuard(const InstanceGuard&) = delete;
  InstanceGuard& operator=(const InstanceGuard&) = delete;
  ~InstanceGuard() { release(); }

  // From now on every second start runs `handler` on the thread of the default GLib main
  // context (the main thread), with what the second start sent.
  void serve(SecondInstanceHandler handler);
  // Frees the name, for example before the launcher restarts itself.
  void release();
  // Takes the released name back and serves it with the handler given before, for example
  // when the restart could not start the new process. Fails when another start took the
  // name meanwhile.
  std::expected<void, std::string> reclaim();

 private:
  int fd_ = -1;
  unsigned source_ = 0;
  std::string name_;
  SecondInstanceHandler handler_;
};

// The socket name (without the leading NUL of the abstract namespace). Abstract names are
// shared by every user of the machine, so it carries the user id; and it is one launcher
// per configuration folder (what two launchers must not write at once), so it carries a
// hash of that folder too.
std::string single_instance_name(std::string_view identifier);

// The first start gets its guard. A later start delivers `args` and `cwd` to the running
// instance and gets nullopt: it must then end with 0 before it writes anything. An error
// text when neither works; the caller may then go on without a guard.
std::expected<std::optional<InstanceGuard>, std::string> claim_single_instance(
    std::string_view identifier, const std::vector<std::string>& args, const std::string& cwd);

// The arguments and working folder of this process, as a second start hands them over.
std::vector<std::string> own_arguments();
std::string own_working_folder();

}  // namespace quorvel::shell

#pragma once
// One call of the web UI as the shell hands it over: the command name, its JSON arguments,
// the way back to the page (answer once, channels), and what the call may reach of the
// running application.
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

namespace quorvel::ipc {

// A command's answer: the JSON text of its result, or one error text for the page.
using Answer = std::expected<std::string, std::string>;

// A channel the page created and passed as "__CHANNEL__:N". Messages arrive in the order
// they were sent; a send after the page went away is dropped.
class Channel {
 public:
  virtual ~Channel() = default;
  virtual void send(std::string json) = 0;
};

// Makes the channel with the page's number, bound to the web view that made the call.
using ChannelFactory = std::function<std::shared_ptr<Channel>(uint32_t id)>;

// What app_quit and the browser login reach of the running application.
class AppControl {
 public:
  virtual ~AppControl() = default;
  virtual void exit(int code) = 0;
  virtual void bring_main_window_forward() = 0;
};

// An AppControl made of two functions, for start-up to build from the shell's handle.
class FunctionAppControl final : public AppControl {
 public:
  FunctionAppControl(std::function<void(int)> exit, std::function<void()> bring_forward)
      : exit_(std::move(exit)), bring_forward_(std::move(bring_forward)) {}
  void exit(int code) override {
    if (exit_) exit_(code);
  }
  void bring_main_window_forward() override {
    if (bring_forward_) bring_forward_();
  }

 private:
  std::function<void(int)> exit_;
  std::function<void()> bring_forward_;
};

// The page waits on a promise: it is answered exactly once. An invocation that is dropped
// unanswered (its task ended by a fault) rejects with kNoAnswer instead of hanging the page.
class Resolver {
 public:
  using Sink = std::function<void(Answer)>;
  static constexpr std::string_view kNoAnswer = "Command ended without an answer";

  Resolver() = default;
  explicit Resolver(Sink sink) : sink_(std::move(sink)) {}
  Resolver(Resolver&& other) noexcept : sink_(std::exchange(other.sink_, nullptr)) {}
  Resolver& operator=(Resolver&& other) noexcept;
  Resolver(const Resolver&) = delete;
  Resolver& operator=(const Resolver&) = delete;
  ~Resolver();

  // Later calls after the first do nothing.
  void answer(Answer answer);
  void resolve(std::string json) { answer(std::move(json)); }
  void reject(std::string text) { answer(std::unexpected(std::move(text))); }
  bool answered() const { return !sink_; }

 private:
  Sink sink_;
};

// A page's text that is not valid Unicode arrives as {"$invalidText": true} in its place:
// JSON text can only write it as a lone surrogate escape, which a UTF-8 reader refuses.
inline constexpr std::string_view kInvalidTextKey = "$invalidText";

struct Invocation {
  std::string command;
  // One object of camelCase keys; any other value counts as an object without keys.
  nlohmann::json args = nlohmann::json::object();
  Resolver resolver;
  ChannelFactory channels;
  std::shared_ptr<AppControl> app;
};

// The shell's answer to a name no command has.
std::string command_not_found(std::string_view name);

// A page's command name as an error text shows it: whole up to 80 bytes, else its first
// 80 bytes (never half a character) and "…". A page may send any name, megabytes included.
std::string shown_command_name(std::string_view name);

}  // namespace quorvel::ipc

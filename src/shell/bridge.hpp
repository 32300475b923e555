#pragma once
// The page <-> native bridge: the page's script message handler "quorvel" (answered through
// its reply's text), channels and events posted back into the page. Everything that touches the
// web view runs on the GTK main thread; answers, channel messages and events may come from
// any thread and keep their order per web view.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

typedef struct _WebKitWebView WebKitWebView;

namespace quorvel::shell {

inline constexpr std::string_view kBridgeHandlerName = "quorvel";

// What a page's message may hold, checked before anything converts it: far above any real
// command, far below what the engine's own JSON conversion survives (it recurses without a
// guard and runs out of stack). A refused call is answered at once with one of these texts.
inline constexpr size_t kMaxMessageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxArgsDepth = 128;
inline constexpr std::string_view kMessageTooLarge = "Call refused: its message is larger than 16 MiB";
inline constexpr std::string_view kArgsTooDeep =
    "Call refused: its arguments are nested deeper than 128 levels";
inline constexpr std::string_view kArgsNotJson = "Call refused: its arguments cannot be written as JSON";

// One call of the page, handed over on the main thread.
struct BridgeRequest {
  std::string command;  // "" when the page sent no text under "cmd"
  // The page's arguments as JSON text, "{}" when it sent none. A text that is not valid
  // Unicode (a lone UTF-16 surrogate, which JSON text cannot carry to a UTF-8 reader) arrives
  // as the object {"$invalidText": true} in its place (ipc::kInvalidTextKey).
  std::string args_json;
  std::string window_label;
  // The main frame of a page served by the launcher's own page scheme; everything else
  // (another origin, a sub-frame, a page reached by navigating away) is remote.
  bool local = false;
  // Answers the page with the envelope's JSON text, carried as the reply's text. The first
  // call counts; callable from any thread. A request dropped unanswered answers "Command
  // ended without an answer".
  std::function<void(std::string envelope_json)> reply;
  // Sends one JSON message to channel `id` of the calling page: in order, delivered only to
  // the web view and page load that made the call.
  std::function<std::function<void(std::string json)>(uint32_t id)> channel;
};

using BridgeHandler = std::function<void(BridgeRequest)>;

namespace detail {
struct ViewLink;
}

class Bridge {
 public:
  // Call on the main thread, which stays the one thread that touches web views.
  explicit Bridge(BridgeHandler handler);
  ~Bridge();
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Registers the message handler on the view's content manager. Main thread.
  void attach(WebKitWebView* view, std::string window_label);

  // window.__QUORVEL_BRIDGE__.emit(event, payload) in every attached view that shows a local
  // page. Any thread. `event` is one of the bridge's event names.
  void emit(std::string_view event, std::string payload_json);

 private:
  std::shared_ptr<BridgeHandler> handler_;
  std::mutex mutex_;
  std::vector<std::weak_ptr<detail::ViewLink>> links_;
};

// True for an address of the page scheme's own origin ("quorvel://localhost/...").
bool is_local_page(std::string_view uri);

}  // namespace quorvel::shell

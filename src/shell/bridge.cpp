#include "shell/bridge.hpp"

#include <jsc/jsc.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <deque>
#include <thread>

#include "ipc/invocation.hpp"
#include "shell/page_scheme.hpp"

namespace quorvel::shell {

namespace detail {

// One attached web view. The queue carries every answer, channel message and event for the
// view to the main thread in the order they were posted.
struct ViewLink {
  std::mutex mutex;
  std::deque<std::function<void(ViewLink&)>> queue;
  bool scheduled = false;

  // Main thread only.
  WebKitWebView* view = nullptr;
  uint64_t page_load = 0;  // counts committed loads: channel numbers start again per page
  std::string window_label;
  std::shared_ptr<BridgeHandler> handler;
};

}  // namespace detail

namespace {

using detail::ViewLink;

// Set when the bridge is made, before any other thread can post.
std::atomic<std::thread::id> main_thread;

bool on_main_thread() { return std::this_thread::get_id() == main_thread.load(); }

void drain(ViewLink& link) {
  for (;;) {
    std::function<void(ViewLink&)> task;
    {
      std::lock_guard lock(link.mutex);
      if (link.queue.empty()) {
        link.scheduled = false;
        return;
      }
      task = std::move(link.queue.front());
      link.queue.pop_front();
    }
    task(link);
  }
}

void post(const std::shared_ptr<ViewLink>& link, std::function<void(ViewLink&)> task) {
  {
    std::lock_guard lock(link->mutex);
    link->queue.push_back(std::move(task));
    if (link->scheduled) return;
    link->scheduled = true;
  }
  if (on_main_thread()) {
    drain(*link);
    return;
  }
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        drain(**static_cast<std::shared_ptr<ViewLink>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<ViewLink>(link),
      [](gpointer data) { delete static_cast<std::shared_ptr<ViewLink>*>(data); });
}

void run_script(WebKitWebView* view, const std::string& script) {
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

bool shows_local_page(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri != nullptr && is_local_page(uri);
}

std::string js_string_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The page's reply, kept until the answer comes.
struct PendingReply {
  explicit PendingReply(WebKitScriptMessageReply* r) : reply(webkit_script_message_reply_ref(r)) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;
  ~PendingReply() { webkit_script_message_reply_unref(reply); }
  WebKitScriptMessageReply* reply;
};

// Once per request; a request dropped unanswered rejects the promise instead of leaving the
// page waiting.
class ReplyOnce {
 public:
  ReplyOnce(std::shared_ptr<ViewLink> link, std::shared_ptr<PendingReply> pending)
      : link_(std::move(link)), pending_(std::move(pending)) {}
  ~ReplyOnce() {
    if (!pending_) return;
    post(link_, [pending = std::move(pending_)](ViewLink&) {
      webkit_script_message_reply_return_error_message(pending->reply, "Command ended without an answer");
    });
  }
  void answer(std::string envelope) {
    std::shared_ptr<PendingReply> pending;
    {
      std::lock_guard lock(mutex_);
      pending = std::exchange(pending_, nullptr);
    }
    if (!pending) return;
    // The answer travels as the reply's text, never as a JavaScript value: WebKit reads a
    // reply value inside a JavaScript context of its own that it swaps out when idle, and a
    // value made anywhere else (a context of ours, or the message's once the handler has
    // returned) corrupts its heap. The page tells an envelope from a refusal by its form.
    // The reply is moved into the task so that its last reference ends on the main thread.
    post(link_, [pending = std::move(pending), envelope = std::move(envelope)](ViewLink&) {
      webkit_script_message_reply_return_error_message(pending->reply, envelope.c_str());
    });
  }

 private:
  std::mutex mutex_;
  std::shared_ptr<ViewLink> link_;
  std::shared_ptr<PendingReply> pending_;
};

std::string string_property(JSCValue* object, const char* name) {
  std::string out;
  g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
  if (value && jsc_value_is_string(value)) {
    g_autofree char* text = jsc_value_to_string(value);
    out = text;
  }
  return out;
}

// Runs in the message's own context, before anything converts it. The walk keeps its own
// stack of at most kMaxArgsDepth frames and counts (from below) the bytes of the JSON text, so
// neither a deep nor a huge message can exhaust anything; only then is it written as JSON.
// Texts that are not valid Unicode become the invalid-text marker: JSON text carries them as
// lone surrogate escapes, which a UTF-8 reader refuses outright.
constexpr std::string_view kReadMessage = R"js((function (message, maxBytes, maxDepth, invalidKey) {
  'use strict';
  const isText = (s) => typeof s.isWellFormed === 'function' ? s.isWellFormed()
      : !/[\uD800-\uDBFF](?![\uDC00-\uDFFF])|(?:^|[^\uD800-\uDBFF])[\uDC00-\uDFFF]/.test(s);
  if (message === null || typeof message !== 'object') return {cmd: '', args: '{}'};
  const cmd = typeof message.cmd === 'string' ? message.cmd : '';
  let args = message.args;
  let bytes = cmd.length;
  const frames = [];
  const enter = (value) => {
    if (typeof value === 'string') {
      bytes += value.length + 2;
    } else if (value !== null && typeof value === 'object') {
      if (frames.length >= maxDepth) return false;
      const keys = Array.isArray(value) ? null : Object.keys(value);
      frames.push({value, keys, at: 0, end: keys ? keys.length : value.length});
      bytes += 2;
    } else {
      bytes += 1;
    }
    return true;
  };
  if (args !== undefined && args !== null && !enter(args)) return {refused: 'deep'};
  while (frames.length > 0) {
    if (bytes > maxBytes) return {refused: 'large'};
    const top = frames[frames.length - 1];
    if (top.at === top.end) {
      frames.pop();
      continue;
    }
    const at = top.at++;
    let child;
    if (top.keys) {
      bytes += top.keys[at].length + 4;
      child = top.value[top.keys[at]];
    } else {
      bytes += 1;
      child = top.value[at];
    }
    if (!enter(child)) return {refused: 'deep'};
  }
  if (bytes > maxBytes) return {refused: 'large'};
  const invalid = () => ({[invalidKey]: true});
  if (args !== null && typeof args === 'object' && !Array.isArray(args)) {
    // A key that is not text cannot name an argument: it is left out.
    args = Object.fromEntries(Object.entries(args).filter(([key]) => isText(key)));
  }
  try {
    const json = JSON.stringify(args, function (key, value) {
      if (typeof value === 'string') return isText(value) ? value : invalid();
      if (value !== null && typeof value === 'object' && !Array.isArray(value) &&
          !Object.keys(value).every(isText)) return invalid();
      return value;
    });
    return {cmd, args: json === undefined ? '{}' : json};
  } catch (error) {
    return {refused: 'json'};
  }
}))js";

struct ReadMessage {
  std::string command;
  std::string args_json;
  std::string_view refused;  // empty when the message was taken
};

ReadMessage read_message(JSCValue* message) {
  ReadMessage out;
  JSCContext* context = jsc_value_get_context(message);
  g_autoptr(JSCValue) read =
      jsc_context_evaluate(context, kReadMessage.data(), static_cast<gssize>(kReadMessage.size()));
  g_autoptr(JSCValue) result =
      read ? jsc_value_function_call(read, JSC_TYPE_VALUE, message, G_TYPE_DOUBLE,
                                     static_cast<double>(kMaxMessageBytes), G_TYPE_INT, kMaxArgsDepth,
                                     G_TYPE_STRING, std::string(ipc::kInvalidTextKey).c_str(), G_TYPE_NONE)
           : nullptr;
  if (jsc_context_get_exception(context) || !result || !jsc_value_is_object(result)) {
    jsc_context_clear_exception(context);
    out.refused = kArgsNotJson;
  } else if (std::string refused = string_property(result, "refused"); !refused.empty()) {
    out.refused = refused == "deep" ? kArgsTooDeep : refused == "large" ? kMessageTooLarge : kArgsNotJson;
  } else {
    out.command = string_property(result, "cmd");
    out.args_json = string_property(result, "args");
    // The walk counted from below; this is the exact size.
    if (out.command.size() + out.args_json.size() > kMaxMessageBytes) out.refused = kMessageTooLarge;
  }
  return out;
}

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                    gpointer data) {
  const auto& link = *static_cast<std::shared_ptr<ViewLink>*>(data);
  if (!link->view) return FALSE;

  ReadMessage read = read_message(message);
  if (!read.refused.empty()) {
    webkit_script_message_reply_return_error_message(reply, std::string(read.refused).c_str());
    return TRUE;
  }
  BridgeRequest request;
  request.command = std::move(read.command);
  request.args_json = std::move(read.args_json);
  request.window_label = link->window_label;
  request.local = shows_local_page(link->view);

  auto pending = std::make_shared<PendingReply>(reply);
  auto once = std::make_shared<ReplyOnce>(link, std::move(pending));
  request.reply = [once](std::string envelope) { once->answer(std::move(envelope)); };

  // Bound to this view and this page load: a page that reloaded or another view never sees
  // the messages, even when its own channel has the same number.
  request.channel = [weak = std::weak_ptr<ViewLink>(link), load = link->page_load](uint32_t id) {
    return std::function<void(std::string)>([weak, load, id](std::string json) {
      auto link = weak.lock();
      if (!link) return;
      post(link, [load, id, json = std::move(json)](ViewLink& l) {
        if (!l.view || l.page_load != load) return;
        run_script(l.view, "window.__QUORVEL_BRIDGE__?.deliver(" + std::to_string(id) + "," + json + ")");
      });
    });
  };
  (*link->handler)(std::move(request));
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  if (event == WEBKIT_LOAD_COMMITTED) ++(*static_cast<std::shared_ptr<ViewLink>*>(data))->page_load;
}

void on_view_destroyed(GtkWidget*, gpointer data) {
  (*static_cast<std::shared_ptr<ViewLink>*>(data))->view = nullptr;
}

void free_link(gpointer data, GClosure*) { delete static_cast<std::shared_ptr<ViewLink>*>(data); }

}  // namespace

bool is_local_page(std::string_view uri) {
  const std::string origin = std::string(kPageOrigin) + "/";
  return uri.starts_with(origin);
}

Bridge::Bridge(BridgeHandler handler) : handler_(std::make_shared<BridgeHandler>(std::move(handler))) {
  main_thread.store(std::this_thread::get_id());
}

Bridge::~Bridge() = default;

void Bridge::attach(WebKitWebView* view, std::string window_label) {
  auto link = std::make_shared<ViewLink>();
  link->view = view;
  link->window_label = std::move(window_label);
  link->handler = handler_;
  {
    std::lock_guard lock(mutex_);
    std::erase_if(links_, [](const std::weak_ptr<ViewLink>& l) { return l.expired(); });
    links_.push_back(link);
  }

  // A message names no frame, and window.webkit cannot be hidden from sub-frames. What keeps
  // foreign frames away is the view itself: it loads nothing but the page scheme (and
  // about:blank), and the page's policy allows frames only from its own origin, so every frame
  // that can exist holds the page's own content.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandlerName.data(),
                                                                         nullptr);
  const std::string signal = "script-message-with-reply-received::" + std::string(kBridgeHandlerName);
  // Each connection owns one handle of the link; the signal's end releases it.
  g_signal_connect_data(content, signal.c_str(), G_CALLBACK(on_message), new std::shared_ptr<ViewLink>(link),
                        free_link, GConnectFlags(0));
  g_signal_connect_data(view, "load-changed", G_CALLBACK(on_load_changed),
                        new std::shared_ptr<ViewLink>(link), free_link, GConnectFlags(0));
  g_signal_connect_data(view, "destroy", G_CALLBACK(on_view_destroyed), new std::shared_ptr<ViewLink>(link),
                        free_link, GConnectFlags(0));
}

void Bridge::emit(std::string_view event, std::string payload_json) {
  std::vector<std::shared_ptr<ViewLink>> links;
  {
    std::lock_guard lock(mutex_);
    for (const auto& weak : links_) {
      if (auto link = weak.lock()) links.push_back(std::move(link));
    }
  }
  const std::string script =
      "window.__QUORVEL_BRIDGE__?.emit(" + js_string_literal(event) + "," + payload_json + ")";
  for (const auto& link : links) {
    post(link, [script](ViewLink& l) {
      if (l.view && shows_local_page(l.view)) run_script(l.view, script);
    });
  }
}

}  // namespace quorvel::shell

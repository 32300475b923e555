/*
 * Takes one plugin call at a time, picks the handler by plugin name and turns its result into JSON
 * text or an error text. The app commands need no host; the others fail until one is set, and the
 * window, event and dialog commands also need the calling page's window. Most handlers return
 * their answer at once, while the dialog ones keep the callback until the box closes. Listeners
 * registered through the event commands decide how a close request goes: to the page if it
 * listens, otherwise to the shell's own choice between tray and quit.
 */
#include "shell/plugins.hpp"

#include <cmath>

#include "shell/opener.hpp"
#include "shell/process_plugin.hpp"

namespace quorvel::shell {

namespace {

using nlohmann::json;

constexpr std::string_view kNotRunning = "the application is not running";

std::string not_found(std::string_view command) { return "Command " + std::string(command) + " not found"; }

std::string invalid(std::string_view key, const PluginCall& call, std::string_view failure) {
  return "invalid args `" + std::string(key) + "` for command `" + call.command +
         "`: " + std::string(failure);
}

// Gives null for a key that is absent, for one holding JSON null and for args that are not an
// object, so callers treat all three as "not given". The pointer leads into call.args and is good
// only as long as the call is.
const json* find(const PluginCall& call, std::string_view key) {
  if (!call.args.is_object()) return nullptr;
  auto it = call.args.find(key);
  return it == call.args.end() || it->is_null() ? nullptr : &*it;
}

// A missing key and a bad value get different error texts. Zero passes and -1 does not; the finite
// check also keeps out infinities, which is_number alone would let through.
std::expected<double, std::string> size_value(const PluginCall& call, std::string_view key) {
  const json* v = find(call, key);
  if (!v) return std::unexpected(invalid(key, call, "missing required key " + std::string(key)));
  if (!v->is_number() || !std::isfinite(v->get<double>()) || v->get<double>() < 0) {
    return std::unexpected(invalid(key, call, "expected a finite number of at least 0"));
  }
  return v->get<double>();
}

// A fallback makes the key optional; std::nullopt makes it required. The fallback covers only an
// absent or null key: a value of another type, such as "true" in quotes, is still an error.
std::expected<bool, std::string> flag(const PluginCall& call, std::string_view key,
                                      std::optional<bool> fallback) {
  const json* v = find(call, key);
  if (!v && fallback) return *fallback;
  if (!v) return std::unexpected(invalid(key, call, "missing required key " + std::string(key)));
  if (!v->is_boolean()) return std::unexpected(invalid(key, call, "expected a boolean"));
  return v->get<bool>();
}

// The result has two layers: the outer one carries the error, the inner one is empty when an
// optional key is not given. With `required` set, a success has a string inside, which is why
// callers then dereference twice without another check.
std::expected<std::optional<std::string>, std::string> text(const PluginCall& call, std::string_view key,
                                                            bool required) {
  const json* v = find(call, key);
  if (!v && required) return std::unexpected(invalid(key, call, "missing required key " + std::string(key)));
  if (!v) return std::optional<std::string>();
  if (!v->is_string()) return std::unexpected(invalid(key, call, "expected a string"));
  return std::optional(v->get<std::string>());
}

// A command without a result still answers with valid JSON text, the literal null.
PluginAnswer as_answer(const Done& done) {
  if (!done) return std::unexpected(done.error());
  return "null";
}

// The replace handler puts U+FFFD in place of bytes that are not UTF-8. The default would throw,
// and a file path on Linux may hold such bytes.
template <class T>
PluginAnswer json_text(const T& value) {
  return json(value).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Runs in the page; true once the page's bridge has taken the event.
std::string close_request_script() {
  return "(() => { const b = window.__QUORVEL_BRIDGE__;"
         " if (!b || typeof b.emit !== 'function') return false;"
         " b.emit(" +
         json(std::string(kCloseRequestedEvent)).dump() + ", null); return true; })()";
}

}  // namespace

void Plugins::call(PluginCall call) {
  // The callback leaves the call here, so the handlers below see an empty call.answer; an empty
  // callback from the caller becomes one that does nothing, and no branch has to test for it.
  auto answer = std::move(call.answer);
  if (!answer) answer = [](PluginAnswer) {};
  if (call.plugin == "app") return answer(app_command(call));
  if (call.plugin == "opener" || call.plugin == "process") {
    if (!host_) return answer(std::unexpected(std::string(kNotRunning)));
    return answer(call.plugin == "opener" ? opener_command(call)
                                          : process_command(call, *host_, info_.install_kind));
  }
  // Unknown plugins are turned away before the host is looked at, so they read as "not found"
  // whether or not the application runs.
  if (call.plugin != "window" && call.plugin != "event" && call.plugin != "dialog") {
    return answer(std::unexpected(not_found(call.command)));
  }
  if (!host_) return answer(std::unexpected(std::string(kNotRunning)));
  // This shared pointer keeps the window alive until the command returns.
  std::shared_ptr<AppWindow> window = host_->app_window(call.window_label);
  if (!window) return answer(std::unexpected("window not found: " + call.window_label));
  if (call.plugin == "window") return answer(window_command(call, *window));
  if (call.plugin == "event") return answer(event_command(call, *window));
  // A dialog answers after this method has returned, so the callback goes back into the call and
  // moves on with it.
  call.answer = std::move(answer);
  dialog_command(std::move(call), *window);
}

PluginAnswer Plugins::app_command(const PluginCall& call) {
  if (call.command == "version") return json_text(info_.version);
  if (call.command == "name") return json_text(info_.name);
  if (call.command == "identifier") return json_text(info_.identifier);
  return std::unexpected(not_found(call.command));
}

PluginAnswer Plugins::window_command(const PluginCall& call, AppWindow& window) {
  const std::string& c = call.command;
  if (c == "current_monitor") {
    auto m = window.current_monitor();
    // No monitor is an ordinary result for the page, not an error.
    if (!m) return "null";
    json out = {
        {"scaleFactor", m->scale_factor},
        {"workArea",
         {{"position", {{"x", m->x}, {"y", m->y}}}, {"size", {{"width", m->width}, {"height", m->height}}}}}};
    return out.dump();
  }
  if (c == "set_min_size" || c == "set_size") {
    // Both sizes are checked before the window is touched: a good width with a bad height changes
    // nothing.
    auto width = size_value(call, "width");
    if (!width) return std::unexpected(width.error());
    auto height = size_value(call, "height");
    if (!height) return std::unexpected(height.error());
    return as_answer(c == "set_size" ? window.set_size(*width, *height)
                                     : window.set_min_size(*width, *height));
  }
  if (c == "set_skip_taskbar") {
    auto skip = flag(call, "skip", std::nullopt);
    if (!skip) return std::unexpected(skip.error());
    return as_answer(window.set_skip_taskbar(*skip));
  }
  if (c == "close") {
    // Never closes directly: the page (or the shell's own box) decides.
    request_close(window);
    return "null";
  }
  if (c == "center") return as_answer(window.center());
  if (c == "minimize") return as_answer(window.minimize());
  if (c == "toggle_maximize") return as_answer(window.toggle_maximize());
  if (c == "internal_toggle_maximize") return as_answer(window.internal_toggle_maximize());
  if (c == "hide") return as_answer(hide_window(window, host_->has_tray_icon()));
  if (c == "start_dragging") return as_answer(window.start_dragging());
  return std::unexpected(not_found(c));
}

PluginAnswer Plugins::event_command(const PluginCall& call, AppWindow& window) {
  // The event name is read before the command is looked at, so a call without it gets the argument
  // error even if the command is unknown too.
  auto event = text(call, "event", true);
  if (!event) return std::unexpected(event.error());
  if (call.command == "listen") {
    // Entries from earlier loads of this window go first, since a page that reloads may never
    // unlisten. If the window is at load 3, its entries from load 2 are dropped here; those of
    // other windows stay.
    std::erase_if(listeners_, [&](const Listener& l) {
      return l.window_label == window.label() && l.page_load != window.page_load();
    });
    // Ids start at 1 and only count up, so a late unlisten cannot hit a newer listener that took
    // over its number.
    const uint64_t id = next_listener_++;
    listeners_.push_back({id, window.label(), window.page_load(), **event});
    return json_text(id);
  }
  if (call.command == "unlisten") {
    const json* id = find(call, "eventId");
    // The JSON type has to be an unsigned integer: -1, 1.5 and "7" are all refused.
    if (!id || !id->is_number_unsigned()) {
      return std::unexpected(invalid("eventId", call, "expected an unsigned integer"));
    }
    const uint64_t wanted = id->get<uint64_t>();
    // Id and event name must both match. If nothing does, the answer is still null, so unlistening
    // twice does no harm.
    std::erase_if(listeners_, [&](const Listener& l) { return l.id == wanted && l.event == **event; });
    return "null";
  }
  return std::unexpected(not_found(call.command));
}

void Plugins::dialog_command(PluginCall call, AppWindow& window) {
  // Works on call.answer by reference, so it may be used only until the callback has been moved
  // into a dialog's own callback below.
  auto fail = [&](std::string error) { call.answer(std::unexpected(std::move(error))); };
  if (call.command == "message") {
    auto title = text(call, "title", false);
    if (!title) return fail(title.error());
    auto message = text(call, "message", true);
    if (!message) return fail(message.error());
    MessageDialogSpec spec{title->value_or(""), **message, {}};
    if (const json* buttons = find(call, "buttons")) {
      // An empty list is refused, while a key that is absent or null gets the single OK button
      // further down. The box therefore has at least one button.
      if (!buttons->is_array() || buttons->empty())
        return fail(invalid("buttons", call, "expected a list of labels"));
      for (const json& b : *buttons) {
        if (!b.is_string()) return fail(invalid("buttons", call, "expected a list of labels"));
        spec.buttons.push_back(b.get<std::string>());
      }
    } else {
      spec.buttons = {"OK"};
    }
    // From here the dialog's callback owns the answer. A box closed without a label answers null,
    // otherwise the page gets the label as a JSON string.
    window.message_dialog(std::move(spec),
                          [answer = std::move(call.answer)](std::optional<std::string> label) {
                            answer(label ? json_text(*label) : PluginAnswer("null"));
                          });
    return;
  }
  if (call.command == "open") {
    OpenDialogSpec spec;
    auto title = text(call, "title", false);
    if (!title) return fail(title.error());
    // Unlike in the message box, a missing title stays empty as an optional here, so the window
    // can tell it from an empty text.
    spec.title = *title;
    auto directory = flag(call, "directory", false);
    if (!directory) return fail(directory.error());
    auto multiple = flag(call, "multiple", false);
    if (!multiple) return fail(multiple.error());
    auto default_path = text(call, "defaultPath", false);
    if (!default_path) return fail(default_path.error());
    // A NUL would cut the path short and open the box in another folder.
    if (*default_path && (*default_path)->find('\0') != std::string::npos)
      return fail(invalid("defaultPath", call, "expected a path without NUL characters"));
    spec.directory = *directory;
    spec.multiple = *multiple;
    spec.default_path = *default_path;
    window.open_dialog(std::move(spec), [multiple = *multiple, answer = std::move(call.answer)](
                                            std::optional<std::vector<std::string>> paths) {
      // A cancelled box and an empty selection look the same to the page: null.
      if (!paths || paths->empty()) return answer("null");
      // The request sets the shape, not the number of paths: one chosen path "/a" gives ["/a"]
      // with `multiple` and "/a" without it.
      answer(multiple ? json_text(*paths) : json_text(paths->front()));
    });
    return;
  }
  fail(not_found(call.command));
}

PluginAnswer Plugins::opener_command(const PluginCall& call) {
  if (call.command != "open_url") return std::unexpected(not_found(call.command));
  auto url = text(call, "url", true);
  if (!url) return std::unexpected(url.error());
  // The host is handed the address that the check returned, not the text from the page, so
  // whatever the check rejects never reaches the system's handler.
  auto checked = checked_open_url(**url);
  if (!checked) return std::unexpected(checked.error());
  return as_answer(host_->launch_url(*checked));
}

// Window, page load and event must all match. A listener left over from before a reload does not
// count, or a close request would wait on a page that no longer has it.
bool Plugins::page_listens(AppWindow& window, std::string_view event) {
  const std::string label = window.label();
  const uint64_t load = window.page_load();
  for (const Listener& l : listeners_) {
    if (l.window_label == label && l.page_load == load && l.event == event) return true;
  }
  return false;
}

// Focus changes are sent to the pages through the host with a JSON boolean as payload. A close
// request takes the same road as the page's own "close" command; other events are ignored.
void Plugins::window_event(AppWindow& window, WindowEvent event) {
  if (!host_) return;
  switch (event) {
    case WindowEvent::FocusGained:
      host_->emit(kFocusChangedEvent, "true");
      break;
    case WindowEvent::FocusLost:
      host_->emit(kFocusChangedEvent, "false");
      break;
    case WindowEvent::CloseRequested:
      request_close(window);
      break;
    default:
      break;
  }
}

// A page that listens for the request gets it as an event and then decides itself; without such a
// listener the shell decides at once.
void Plugins::request_close(AppWindow& window) {
  if (!host_) return;
  if (!page_listens(window, kCloseRequestedEvent)) return close_without_page(window);
  // A page whose script died cannot answer: then the shell decides after all.
  window.run_page_check(close_request_script(), [this, label = window.label()](bool taken) {
    // The result may arrive after the host or the window has gone. Both are looked up again, the
    // window by its label, because the reference from the outer call may no longer hold. The
    // lambda also keeps `this`, so this object must outlive the pending check.
    if (taken || !host_) return;
    if (auto w = host_->app_window(label)) close_without_page(*w);
  });
}

void Plugins::close_without_page(AppWindow& window) {
  // Without a tray icon a window "in the tray" could not be found again: closing quits.
  if (!host_->has_tray_icon()) return host_->quit();
  // Further close requests while the box is open are dropped, so clicking close repeatedly shows
  // one box. The flag is shared by all windows.
  if (close_dialog_open_) return;
  close_dialog_open_ = true;
  MessageDialogSpec spec{std::string(kCloseDialogTitle),
                         std::string(kCloseDialogMessage),
                         {std::string(kCloseDialogQuit), std::string(kCloseDialogToTray)}};
  window.message_dialog(std::move(spec), [this, label = window.label()](std::optional<std::string> choice) {
    // Cleared before anything else, whatever the choice; an early return ahead of it would block
    // every later close box.
    close_dialog_open_ = false;
    if (!host_) return;
    if (choice && *choice == kCloseDialogQuit) return host_->quit();
    // Any outcome but the quit label leads here, also a box closed without a choice. The tray is
    // asked about again because its icon may have gone while the box was open.
    if (auto w = host_->app_window(label)) {
      (void)hide_window(*w, host_->has_tray_icon());
    }
  });
}

}  // namespace quorvel::shell

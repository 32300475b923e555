// The plugin commands over a recording fake window and host: answers, argument failures,
// the close request's road (page listener, dead page, no page, no tray) and the opener.
#include "shell/plugins.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/opener.hpp"
#include "shell/process_plugin.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace quorvel::shell {
namespace {

using nlohmann::json;

// Operations that change the window go to the host's log with their arguments as text. The page
// check and both dialogs call their callback before they return, with an answer the test has set
// beforehand, so no test here needs an event loop.
class FakeWindow final : public AppWindow {
 public:
  explicit FakeWindow(std::vector<std::string>& log) : log_(log) {}
  std::string label() const override { return "main"; }
  // Tests raise this number to play a page reload. A listener registered under a lower number
  // belongs to a page that is gone.
  uint64_t page_load() const override { return load; }
  std::expected<bool, std::string> is_minimized() override { return false; }
  Done set_skip_taskbar(bool skip) override { return rec(skip ? "skip_taskbar(on)" : "skip_taskbar(off)"); }
  Done unminimize() override { return rec("unminimize"); }
  Done show() override { return rec("show"); }
  Done hide() override { return rec("hide"); }
  Done set_focus() override { return rec("set_focus"); }
  std::optional<MonitorInfo> current_monitor() override { return monitor; }
  // The sizes are dumped as doubles, so a width of 800 and a height of 600 appear as "min
  // [800.0,600.0]".
  Done set_min_size(double w, double h) override { return rec("min " + json({w, h}).dump()); }
  Done set_size(double w, double h) override { return rec("size " + json({w, h}).dump()); }
  Done center() override { return rec("center"); }
  Done minimize() override { return rec("minimize"); }
  Done toggle_maximize() override { return rec("toggle_maximize"); }
  Done internal_toggle_maximize() override { return rec("internal_toggle_maximize"); }
  Done start_dragging() override { return rec("start_dragging"); }
  // The script text is ignored; page_alive alone decides what the check reports.
  void run_page_check(std::string, std::function<void(bool)> done) override {
    log_.push_back("page_check");
    done(page_alive);
  }
  void message_dialog(MessageDialogSpec spec, std::function<void(std::optional<std::string>)> done) override {
    std::string buttons;
    for (auto& b : spec.buttons) buttons += "[" + b + "]";
    // The entry reads title|message|[first][second], with the buttons in the order they were
    // given.
    log_.push_back("message " + spec.title + "|" + spec.message + "|" + buttons);
    done(choice);
  }
  void open_dialog(OpenDialogSpec spec,
                   std::function<void(std::optional<std::vector<std::string>>)> done) override {
    // A missing default path is written as "-", which keeps it apart from an empty one.
    log_.push_back(std::string("open dir=") + (spec.directory ? "1" : "0") + " multiple=" +
                   (spec.multiple ? "1" : "0") + " default=" + spec.default_path.value_or("-"));
    done(paths);
  }

  uint64_t load = 1;
  bool page_alive = true;
  // The label of the button the user pressed; empty means the box was dismissed without a choice.
  std::optional<std::string> choice;
  // The paths picked in the open dialog; empty means it was cancelled.
  std::optional<std::vector<std::string>> paths;
  std::optional<MonitorInfo> monitor;

 private:
  Done rec(std::string op) {
    log_.push_back(std::move(op));
    return {};
  }
  std::vector<std::string>& log_;
};

// Stands in for the running application and owns the log, so entries of the host and of its window
// end up in one order.
class FakeHost final : public PluginHost {
 public:
  // Only "main" is known; another label gives null, which the commands report as a window that was
  // not found.
  std::shared_ptr<AppWindow> app_window(std::string_view label) override {
    return label == "main" ? window : nullptr;
  }
  bool has_tray_icon() override { return tray; }
  void quit() override { log.push_back("quit"); }
  void emit(std::string_view event, std::string payload) override {
    log.push_back("emit " + std::string(event) + " " + payload);
  }
  Done launch_url(const std::string& url) override {
    log.push_back("launch " + url);
    return {};
  }
  void release_single_instance() override { log.push_back("release"); }
  std::expected<void, std::string> reclaim_single_instance() override {
    log.push_back("reclaim");
    return {};
  }

  std::vector<std::string> log;
  // Members are initialised in the order they are declared, and the window takes a reference to
  // the log, so this must stay below it.
  std::shared_ptr<FakeWindow> window = std::make_shared<FakeWindow>(log);
  bool tray = true;
};

// A Plugins object wired to a fake host. The host is declared first and so destroyed last, because
// plugins is given its address.
struct Fixture {
  FakeHost host;
  Plugins plugins;
  explicit Fixture(std::string install_kind = "other")
      : plugins(AppInfo{"Quorvel", "0.12.0", "com.example.launcher", std::move(install_kind)}) {
    plugins.set_host(&host);
  }

  // Sends one command the way a page would and returns its answer. The callback writes to locals
  // of this function, so it only suits commands that answer before call() returns. Answers are
  // counted, so a command that stays silent or answers twice fails the test.
  PluginAnswer call(std::string plugin, std::string command, json args = json::object(),
                    std::string label = "main") {
    std::optional<PluginAnswer> answer;
    int answers = 0;
    plugins.call({plugin, command, std::move(args), std::move(label), [&](PluginAnswer a) {
                    answer = std::move(a);
                    ++answers;
                  }});
    EXPECT_EQ(answers, 1) << plugin << "|" << command;
    return answer.value_or(std::unexpected("no answer"));
  }
};

TEST(Plugins, RestartFreesTheNameThenStartsTheImageAndQuits) {
  // The image is a real shell script that the restart really starts. It writes the inspector
  // variable it inherited to a second file and then renames that file, so the wait below cannot
  // catch it half written.
  quorvel::testing::TempDir dir;
  const auto image = dir / "Quorvel.AppImage";
  const auto started = dir / "started";
  quorvel::testing::write_file(image, "#!/bin/sh\necho \"$WEBKIT_INSPECTOR_SERVER\" > '" + started.string() +
                                          ".tmp'\nmv '" + started.string() + ".tmp' '" + started.string() +
                                          "'\n");
  ::chmod(image.c_str(), 0755);
  quorvel::testing::ScopedEnv env;
  env.set("APPIMAGE", image.string()).set("WEBKIT_INSPECTOR_SERVER", "127.0.0.1:1");
  Fixture f("appimage");
  EXPECT_EQ(f.call("process", "restart"), PluginAnswer("null"));
  // The single-instance name has to be free before this process ends, or the new launcher could
  // find it taken.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"release", "quit"}));
  // Waits up to 500 times 10 ms, five seconds in all, because the script runs in a process of its
  // own.
  for (int i = 0; i < 500 && !std::filesystem::exists(started); ++i) usleep(10'000);
  // The new process is not the automated one.
  EXPECT_EQ(quorvel::testing::read_file(started), "\n");

  EXPECT_EQ(f.call("process", "exit"), PluginAnswer(std::unexpected("Command exit not found")));
  const auto missing = dir / "missing";
  // Now the start itself fails. The log must show the name given up and taken back, with no
  // "quit", so the running launcher keeps its place.
  env.set("APPIMAGE", missing.string());
  f.host.log.clear();
  // The name comes back and the launcher runs on.
  EXPECT_EQ(f.call("process", "restart"),
            PluginAnswer(std::unexpected("Neustart fehlgeschlagen: " + missing.string() +
                                         ": No such file or directory")));
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"release", "reclaim"}));
}

// What a restart starts follows the package kind, not whatever $APPIMAGE says.
TEST(Plugins, RestartStartsWhatThePackageKindSays) {
  quorvel::testing::ScopedEnv env;
  // The path of the running test program, expected wherever the package kind names no program of
  // its own.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe");
  const struct {
    const char* kind;
    // Empty means the variable is removed for that row, not set to an empty text.
    std::optional<std::string> appimage;
    std::filesystem::path expected;
  } cases[] = {
      {"appimage", "/home/p/Quorvel.AppImage", "/home/p/Quorvel.AppImage"},
      {"appimage", std::nullopt, self},
      {"deb", "/opt/OtherProgram.AppImage", "/usr/bin/quorvel-launcher"},
      {"deb", std::nullopt, "/usr/bin/quorvel-launcher"},
      {"other", "/opt/OtherProgram.AppImage", self},
      {"nsis", "/opt/OtherProgram.AppImage", self},
  };
  for (const auto& c : cases) {
    if (c.appimage) {
      env.set("APPIMAGE", *c.appimage);
    } else {
      env.unset("APPIMAGE");
    }
    // Only the "appimage" kind looks at the variable, and without it falls back to the running
    // program. "deb" gives its fixed path whether or not the variable is set, and the other kinds
    // give the running program.
    EXPECT_EQ(restart_program(c.kind), c.expected) << c.kind << " " << c.appimage.value_or("-");
  }
}

TEST(Plugins, AppCommandsAnswerTheProductsIdentity) {
  Fixture f;
  // Answers are JSON text, so a string comes back with its quotes: the version answer is eight
  // characters long, not six.
  EXPECT_EQ(f.call("app", "version"), PluginAnswer(R"("0.12.0")"));
  EXPECT_EQ(f.call("app", "name"), PluginAnswer(R"("Quorvel")"));
  EXPECT_EQ(f.call("app", "identifier"), PluginAnswer(R"("com.example.launcher")"));
  EXPECT_EQ(f.call("app", "bundle_type"), PluginAnswer(std::unexpected("Command bundle_type not found")));
}

TEST(Plugins, WindowCommandsReachTheCallingWindow) {
  struct Case {
    std::string command;
    json args;
    // The expected log, in order. "hide" makes two entries because the fake host has a tray icon:
    // the window leaves the task bar before it is hidden.
    std::vector<std::string> ops;
  } cases[] = {
      {"set_min_size", {{"width", 800}, {"height", 600}}, {"min [800.0,600.0]"}},
      {"set_size", {{"width", 1152.5}, {"height", 612}}, {"size [1152.5,612.0]"}},
      {"center", json::object(), {"center"}},
      {"minimize", json::object(), {"minimize"}},
      {"toggle_maximize", json::object(), {"toggle_maximize"}},
      {"internal_toggle_maximize", json::object(), {"internal_toggle_maximize"}},
      {"hide", json::object(), {"skip_taskbar(on)", "hide"}},
      {"set_skip_taskbar", {{"skip", true}}, {"skip_taskbar(on)"}},
      {"set_skip_taskbar", {{"skip", false}}, {"skip_taskbar(off)"}},
      {"start_dragging", json::object(), {"start_dragging"}},
  };
  for (const Case& c : cases) {
    // A new fixture for each row, so the log holds nothing but this command's operations.
    Fixture f;
    EXPECT_EQ(f.call("window", c.command, c.args), PluginAnswer("null")) << c.command;
    EXPECT_EQ(f.host.log, c.ops) << c.command;
  }
}

TEST(Plugins, WithoutATrayIconHidingMinimisesOntoTheTaskBar) {
  // The page's "In Tray minimieren": off the task bar, then hide. Hidden with no tray icon to
  // bring it back, the window would be lost; minimised on the task bar it stays reachable.
  Fixture f;
  // The page's first call still takes the window off the task bar. The hide command then has to
  // undo that before it minimises, which is why the log shows "on" followed by "off".
  f.host.tray = false;
  EXPECT_EQ(f.call("window", "set_skip_taskbar", {{"skip", true}}), PluginAnswer("null"));
  EXPECT_EQ(f.call("window", "hide"), PluginAnswer("null"));
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"skip_taskbar(on)", "skip_taskbar(off)", "minimize"}));
}

TEST(Plugins, BadWindowArgumentsAreRefusedBeforeTheWindowIsTouched) {
  struct Case {
    // Values are not converted: the text "800" is no number and 1 is no boolean. In the
    // set_min_size row the width is valid and the height is -1, and still nothing may be applied.
    std::string command;
    json args;
    std::string error;
  } cases[] = {
      {"set_size",
       {{"height", 600}},
       "invalid args `width` for command `set_size`: missing required key width"},
      {"set_size",
       {{"width", "800"}, {"height", 600}},
       "invalid args `width` for command `set_size`: expected a finite number of at least 0"},
      {"set_min_size",
       {{"width", 800}, {"height", -1}},
       "invalid args `height` for command `set_min_size`: expected a finite number of at least 0"},
      {"set_skip_taskbar", json::object(),
       "invalid args `skip` for command `set_skip_taskbar`: missing required key skip"},
      {"set_skip_taskbar",
       {{"skip", 1}},
       "invalid args `skip` for command `set_skip_taskbar`: expected a boolean"},
      {"set_fullscreen", json::object(), "Command set_fullscreen not found"},
  };
  for (const Case& c : cases) {
    Fixture f;
    EXPECT_EQ(f.call("window", c.command, c.args), PluginAnswer(std::unexpected(c.error))) << c.command;
    // The empty log shows that the arguments were checked before the first operation on the
    // window.
    EXPECT_TRUE(f.host.log.empty()) << c.command;
  }
}

TEST(Plugins, CurrentMonitorGivesScaleAndWorkAreaOrNull) {
  Fixture f;
  EXPECT_EQ(f.call("window", "current_monitor"), PluginAnswer("null"));
  // The values are the scale, then x, y, width and height of the work area. Both sides are
  // compared as parsed JSON, so the order of keys and the way numbers are printed do not matter.
  f.host.window->monitor = MonitorInfo{1.5, 0, 40, 1920, 1040};
  EXPECT_EQ(
      json::parse(*f.call("window", "current_monitor")),
      json::parse(
          R"({"scaleFactor":1.5,"workArea":{"position":{"x":0,"y":40},"size":{"width":1920,"height":1040}}})"));
}

TEST(Plugins, CallsWithoutARunningApplicationOrWindowFail) {
  Fixture f;
  // The host is present here but knows no window with this label, so the error names the label.
  EXPECT_EQ(f.call("window", "hide", json::object(), "other"),
            PluginAnswer(std::unexpected("window not found: other")));
  // Without a host even a command for "main" fails, and so does the opener, which needs the host
  // to launch an address.
  f.plugins.set_host(nullptr);
  EXPECT_FALSE(f.call("window", "hide"));
  EXPECT_FALSE(f.call("opener", "open_url", {{"url", "https://example.com/"}}));
  EXPECT_TRUE(f.host.log.empty());
}

// A current listener leads to a page check, and a page that passes it gets the request with no
// box. If the check fails, or the listener is stale or absent, the box decides. Without a tray
// icon there is nothing to choose, so the launcher quits without asking.
TEST(Plugins, CloseRequestGoesToAListeningPageAndItsFallbacksOtherwise) {
  // The log entry the fake window writes when the fallback box opens, with both buttons.
  const std::string box =
      "message Launcher schließen?|Soll der Launcher beendet oder in den Tray minimiert werden?|"
      "[Beenden][In Tray minimieren]";
  struct Case {
    std::string name;
    bool listen;
    bool reload_after_listen;
    bool page_alive;
    bool tray;
    // Only used when a box opens. Dismissing it has the same effect as choosing the tray, so a
    // dismissed box does not end the launcher.
    std::optional<std::string> choice;
    std::vector<std::string> log;
  } cases[] = {
      {"page listens", true, false, true, true, std::nullopt, {"page_check"}},
      {"page script died", true, false, false, true, "Beenden", {"page_check", box, "quit"}},
      {"listener from an earlier page load", true, true, true, true, "Beenden", {box, "quit"}},
      {"no listener, to tray",
       false,
       false,
       true,
       true,
       "In Tray minimieren",
       {box, "skip_taskbar(on)", "hide"}},
      {"no listener, box dismissed",
       false,
       false,
       true,
       true,
       std::nullopt,
       {box, "skip_taskbar(on)", "hide"}},
      {"no listener, no tray", false, false, true, false, std::nullopt, {"quit"}},
  };
  for (const Case& c : cases) {
    Fixture f;
    f.host.tray = c.tray;
    f.host.window->page_alive = c.page_alive;
    f.host.window->choice = c.choice;
    if (c.listen) {
      ASSERT_TRUE(f.call("event", "listen", {{"event", "quorvel://close-requested"}}));
    }
    // The listener was registered under load 1 and the window now reports 2, so the listener no
    // longer counts and no page check is made.
    if (c.reload_after_listen) f.host.window->load += 1;
    ASSERT_EQ(f.call("window", "close"), PluginAnswer("null")) << c.name;
    EXPECT_EQ(f.host.log, c.log) << c.name;

    // The system's own close takes the same road.
    f.host.log.clear();
    // It runs in the same fixture, so the first close must have left the listener in place: the
    // "page listens" row logs its page check again.
    f.plugins.window_event(*f.host.window, WindowEvent::CloseRequested);
    EXPECT_EQ(f.host.log, c.log) << c.name << " (system close)";
  }
}

TEST(Plugins, UnlistenEndsTheCloseListener) {
  Fixture f;
  // Without a tray icon the fallback is a plain quit, so "quit" alone shows the listener is gone.
  // If it were still registered, a page check would be logged.
  f.host.tray = false;
  // The answer is the listener's id as JSON text; it is parsed before it goes back as eventId.
  auto id = f.call("event", "listen", {{"event", "quorvel://close-requested"}});
  ASSERT_TRUE(id);
  EXPECT_EQ(
      f.call("event", "unlisten", {{"event", "quorvel://close-requested"}, {"eventId", json::parse(*id)}}),
      PluginAnswer("null"));
  f.call("window", "close");
  EXPECT_EQ(f.host.log, std::vector<std::string>{"quit"});
}

TEST(Plugins, FocusChangesReachThePage) {
  Fixture f;
  // The payload is true for gained and false for lost focus. The move that follows must add no
  // third entry.
  f.plugins.window_event(*f.host.window, WindowEvent::FocusGained);
  f.plugins.window_event(*f.host.window, WindowEvent::FocusLost);
  f.plugins.window_event(*f.host.window, WindowEvent::Moved);
  EXPECT_EQ(f.host.log, (std::vector<std::string>{"emit quorvel://focus-changed true",
                                                  "emit quorvel://focus-changed false"}));
}

TEST(Plugins, MessageDialogAnswersTheChosenLabelOrNull) {
  Fixture f;
  f.host.window->choice = "In Tray minimieren";
  json args = {{"title", "T"}, {"message", "M"}, {"buttons", {"Beenden", "In Tray minimieren"}}};
  EXPECT_EQ(f.call("dialog", "message", args), PluginAnswer(R"("In Tray minimieren")"));
  // A dismissed box answers JSON null as a success, which the page can tell apart from the errors
  // below.
  f.host.window->choice.reset();
  EXPECT_EQ(f.call("dialog", "message", args), PluginAnswer("null"));
  EXPECT_EQ(f.call("dialog", "message", {{"title", "T"}}),
            PluginAnswer(std::unexpected(
                "invalid args `message` for command `message`: missing required key message")));
  // Button labels must be texts; a list of numbers is refused.
  EXPECT_FALSE(f.call("dialog", "message", {{"message", "M"}, {"buttons", {1, 2}}}));
}

TEST(Plugins, OpenDialogAnswersOnePathAListOrNull) {
  Fixture f;
  // With multiple off the single path is answered as a plain string, not as a list of one.
  f.host.window->paths = std::vector<std::string>{"/home/p/Spiele"};
  EXPECT_EQ(f.call("dialog", "open", {{"directory", true}, {"multiple", false}, {"defaultPath", "/home/p"}}),
            PluginAnswer(R"("/home/p/Spiele")"));
  EXPECT_EQ(f.host.log.back(), "open dir=1 multiple=0 default=/home/p");
  f.host.window->paths = std::vector<std::string>{"/a", "/b"};
  EXPECT_EQ(f.call("dialog", "open", {{"multiple", true}}), PluginAnswer(R"(["/a","/b"])"));
  // A cancelled dialog answers null, not an empty list.
  f.host.window->paths.reset();
  EXPECT_EQ(f.call("dialog", "open", {{"directory", true}}), PluginAnswer("null"));
  EXPECT_FALSE(f.call("dialog", "open", {{"directory", "yes"}}));
  f.host.log.clear();
  // The length of 12 counts the seven characters of "/home/p", the NUL and "/etc". Without it the
  // string would end at the NUL and become the valid path "/home/p".
  EXPECT_EQ(f.call("dialog", "open", {{"defaultPath", std::string("/home/p\0/etc", 12)}}),
            PluginAnswer(std::unexpected(
                "invalid args `defaultPath` for command `open`: expected a path without NUL characters")));
  // The path was refused before a dialog opened.
  EXPECT_TRUE(f.host.log.empty());
}

TEST(Opener, ScopeAllowsWebMailAndPhoneAddressesOnly) {
  // The check is strict about spelling: an upper-case scheme, a missing "//", an empty host, a
  // space or a line break is each enough for a refusal.
  struct Case {
    std::string url;
    bool allowed;
  } cases[] = {
      {"https://example.com/news?id=1#top", true},
      {"http://127.0.0.1:8080/", true},
      {"mailto:support@example.com", true},
      {"tel:+49301234567", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"quorvel://localhost/index.html", false},
      {"HTTPS://example.com/", false},
      {"https:example.com", false},
      {"https:///path-without-host", false},
      {"https://exa mple.com/", false},
      {"https://example.com/\nfile:///etc/passwd", false},
      {" https://example.com/", false},
      {"", false},
  };
  for (const Case& c : cases) {
    auto checked = checked_open_url(c.url);
    if (c.allowed) {
      // An allowed address must come back unchanged, since it is what gets launched.
      EXPECT_EQ(checked.value_or("refused"), c.url) << c.url;
    } else {
      // Stops the test here on failure, because reading error() from a result that holds a value
      // is undefined.
      ASSERT_FALSE(checked) << c.url;
      EXPECT_EQ(checked.error(), "Not allowed to open url " + c.url);
    }
  }
}

TEST(Opener, OpenUrlCommandLaunchesOnlyAllowedAddresses) {
  Fixture f;
  EXPECT_EQ(f.call("opener", "open_url", {{"url", "https://example.com/a"}}), PluginAnswer("null"));
  EXPECT_EQ(f.call("opener", "open_url", {{"url", "file:///tmp/x"}}),
            PluginAnswer(std::unexpected("Not allowed to open url file:///tmp/x")));
  // One entry for two calls: the refused address did not reach the host.
  EXPECT_EQ(f.host.log, std::vector<std::string>{"launch https://example.com/a"});
}

}  // namespace
}  // namespace quorvel::shell

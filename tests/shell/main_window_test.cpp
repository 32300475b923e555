// The tray, second start and focus handlers over a recording fake window and application.
#include "shell/main_window.hpp"

#include <gtest/gtest.h>

#include <map>

namespace quorvel::shell {
namespace {

// Writes its operations to a log that it shares with the application and its other windows, so a
// test can compare one sequence covering all of them. The log is held by reference and must
// outlive the window.
class FakeWindow final : public TrayWindow {
 public:
  explicit FakeWindow(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

  std::expected<bool, std::string> is_minimized() override {
    log_.push_back(name_ + ".is_minimized");
    return minimized;
  }
  std::expected<void, std::string> set_skip_taskbar(bool skip) override {
    return record(skip ? "skip_taskbar(on)" : "skip_taskbar(off)");
  }
  std::expected<void, std::string> unminimize() override { return record("unminimize"); }
  std::expected<void, std::string> show() override { return record("show"); }
  std::expected<void, std::string> hide() override { return record("hide"); }
  std::expected<void, std::string> minimize() override { return record("minimize"); }
  std::expected<void, std::string> set_focus() override { return record("set_focus"); }

  // An error value here plays a window that cannot say whether it is minimised.
  std::expected<bool, std::string> minimized = false;
  // Makes the operations that go through record() return "refused". is_minimized() is not
  // affected, it answers from the field above.
  bool fail = false;

 private:
  std::expected<void, std::string> record(const std::string& op) {
    // Logged before the failure check, so a refused step still shows that it was attempted.
    log_.push_back(name_ + "." + op);
    if (fail) return std::unexpected("refused");
    return {};
  }
  std::vector<std::string>& log_;
  std::string name_;
};

// Owns the log that its windows write to. The log is declared before the map, so it is destroyed
// after the map's references to the windows.
class FakeApp final : public TrayApp {
 public:
  std::shared_ptr<FakeWindow> add(const std::string& label) {
    auto w = std::make_shared<FakeWindow>(log, label);
    windows[label] = w;
    return w;
  }
  std::shared_ptr<TrayWindow> window(std::string_view label) override {
    auto it = windows.find(std::string(label));
    return it == windows.end() ? nullptr : it->second;
  }
  // The map is sorted by label, so this gives the window with the smallest label, not the one
  // added first.
  std::shared_ptr<TrayWindow> any_window() override {
    return windows.empty() ? nullptr : windows.begin()->second;
  }
  bool has_tray_icon() override { return tray; }
  void spawn_quit() override { log.push_back("quit"); }

  std::vector<std::string> log;
  std::map<std::string, std::shared_ptr<FakeWindow>> windows;
  bool tray = true;
};

// The log of one complete run of bring_window_forward on a window labelled "main". Tests that use
// it must add their window under that label.
const std::vector<std::string> kForward = {"main.skip_taskbar(off)", "main.unminimize", "main.show",
                                           "main.set_focus"};

TEST(MainWindow, FoundByTitleLabelThenMainThenAnyWindow) {
  // Windows are added from the least to the most preferred and none is removed, so each new one
  // has to win over those already there.
  FakeApp app;
  EXPECT_EQ(main_window(app), nullptr);
  auto other = app.add("other");
  EXPECT_EQ(main_window(app), other);
  auto main = app.add("main");
  EXPECT_EQ(main_window(app), main);
  auto titled = app.add("Quorvel Game Launcher");
  EXPECT_EQ(main_window(app), titled);
}

TEST(MainWindow, BringingForwardRunsAllFourStepsInOrderEvenWhenEachFails) {
  for (bool fail : {false, true}) {
    FakeApp app;
    // With fail set, each of the four steps returns an error, and the log must still equal the one
    // from the run that succeeds.
    app.add("main")->fail = fail;
    bring_window_forward(*main_window(app));
    EXPECT_EQ(app.log, kForward) << "fail=" << fail;
  }
}

TEST(MainWindow, TrayIconOnlyLeftReleaseBringsTheWindowForward) {
  using K = TrayIconEvent::Kind;
  struct Case {
    TrayIconEvent event;
    // True for a single row: kind, button and state must all match. A press followed by its
    // release therefore brings the window forward once, not twice.
    bool forward;
  } cases[] = {
      {{K::Click, MouseButton::Left, ButtonState::Up}, true},
      {{K::Click, MouseButton::Left, ButtonState::Down}, false},
      {{K::Click, MouseButton::Right, ButtonState::Up}, false},
      {{K::Click, MouseButton::Middle, ButtonState::Up}, false},
      {{K::DoubleClick, MouseButton::Left, ButtonState::Up}, false},
      {{K::Enter, MouseButton::Left, ButtonState::Up}, false},
      {{K::Move, MouseButton::Left, ButtonState::Up}, false},
      {{K::Leave, MouseButton::Left, ButtonState::Up}, false},
  };
  for (const Case& c : cases) {
    FakeApp app;
    app.add("main");
    on_tray_icon_event(app, c.event);
    EXPECT_EQ(app.log, c.forward ? kForward : std::vector<std::string>{})
        << int(c.event.kind) << "/" << int(c.event.button) << "/" << int(c.event.state);
  }
}

TEST(MainWindow, MenuShowBringsForwardQuitSpawnsTheQuitTaskOtherIdsDoNothing) {
  // Ids are compared exactly: "Show" with a capital and "quit " with a trailing space match
  // nothing.
  struct Case {
    std::string_view id;
    std::vector<std::string> log;
  } cases[] = {
      {"show", kForward}, {"quit", {"quit"}}, {"Show", {}}, {"", {}}, {"quit ", {}}, {"hide", {}},
  };
  for (const Case& c : cases) {
    FakeApp app;
    app.add("main");
    on_tray_menu_event(app, c.id);
    EXPECT_EQ(app.log, c.log) << "id=" << c.id;
  }
}

TEST(MainWindow, WithoutAWindowTheHandlersDoNothing) {
  // No window is added, so the lookup gives null and the handlers have to stop there.
  FakeApp app;
  on_tray_menu_event(app, "show");
  on_tray_icon_event(app, {});
  on_second_instance(app, {"launcher", "--x"}, "/tmp");
  EXPECT_TRUE(app.log.empty());
}

TEST(MainWindow, SecondStartBringsTheWindowForwardAndIgnoresItsArguments) {
  FakeApp app;
  app.add("main");
  on_second_instance(app, {"launcher", "quorvel://anything"}, "/elsewhere");
  EXPECT_EQ(app.log, kForward);
}

// The log also shows how far the handler got. On lost focus the window is asked first, even
// without a tray icon; the other events do not even ask. An error as the answer counts as not
// minimised, so the window stays where it is.
TEST(MainWindow, FocusLostHidesToTheTrayOnlyWhenMinimisedAndATrayIconExists) {
  struct Case {
    WindowEvent event;
    std::expected<bool, std::string> minimized;
    bool tray;
    std::vector<std::string> log;
  } cases[] = {
      {WindowEvent::FocusLost, true, true, {"main.is_minimized", "main.skip_taskbar(on)", "main.hide"}},
      {WindowEvent::FocusLost, true, false, {"main.is_minimized"}},
      {WindowEvent::FocusLost, false, true, {"main.is_minimized"}},
      {WindowEvent::FocusLost, std::unexpected("no answer"), true, {"main.is_minimized"}},
      {WindowEvent::FocusGained, true, true, {}},
      {WindowEvent::Moved, true, true, {}},
      {WindowEvent::Resized, true, true, {}},
      {WindowEvent::CloseRequested, true, true, {}},
  };
  for (const Case& c : cases) {
    FakeApp app;
    app.tray = c.tray;
    auto main = app.add("main");
    main->minimized = c.minimized;
    on_main_window_event(app, *main, c.event);
    EXPECT_EQ(app.log, c.log) << int(c.event) << " tray=" << c.tray;
  }
}

TEST(MainWindow, HidingGoesOnWhenSkipTaskbarFails) {
  FakeApp app;
  auto main = app.add("main");
  main->minimized = true;
  // The refusal hits set_skip_taskbar, while is_minimized still answers true, so the handler gets
  // as far as hiding.
  main->fail = true;
  on_main_window_event(app, *main, WindowEvent::FocusLost);
  EXPECT_EQ(app.log, (std::vector<std::string>{"main.is_minimized", "main.skip_taskbar(on)", "main.hide"}));
}

}  // namespace
}  // namespace quorvel::shell

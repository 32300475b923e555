#pragma once
// The main window's life between the screen and the tray: finding it, bringing it forward,
// and what the tray menu, clicks on the tray icon, a second start and the window's own
// events do with it. Written against small interfaces so that it runs without a toolkit.
#include <expected>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "shell/texts.hpp"

namespace quorvel::shell {

// The window operations the tray and the second start use. Each may fail; callers here
// ignore failures on purpose (a step that cannot be done must not stop the next one).
class TrayWindow {
 public:
  virtual ~TrayWindow() = default;
  virtual std::expected<bool, std::string> is_minimized() = 0;
  virtual std::expected<void, std::string> set_skip_taskbar(bool skip) = 0;
  virtual std::expected<void, std::string> unminimize() = 0;
  virtual std::expected<void, std::string> show() = 0;
  virtual std::expected<void, std::string> hide() = 0;
  virtual std::expected<void, std::string> minimize() = 0;
  // Only takes effect for a visible, not minimised window that is not already in front.
  virtual std::expected<void, std::string> set_focus() = 0;
};

// The application as these handlers see it.
class TrayApp {
 public:
  virtual ~TrayApp() = default;
  virtual std::shared_ptr<TrayWindow> window(std::string_view label) = 0;
  // Any one window with a web view, or null.
  virtual std::shared_ptr<TrayWindow> any_window() = 0;
  // True while a tray icon is on screen (a host shows it).
  virtual bool has_tray_icon() = 0;
  // Starts the quit task (stop every play session, then exit with 0) and returns at once.
  virtual void spawn_quit() = 0;
};

inline constexpr std::string_view kTrayShowId = "show";
inline constexpr std::string_view kTrayQuitId = "quit";

struct TrayMenuItem {
  std::string_view id;
  std::string_view text;
  bool enabled;
};
// The tray menu, in order.
inline constexpr TrayMenuItem kTrayMenu[] = {{kTrayShowId, kTrayShowText, true},
                                             {kTrayQuitId, kTrayQuitText, true}};

enum class MouseButton { Left, Right, Middle };
enum class ButtonState { Up, Down };

struct TrayIconEvent {
  enum class Kind { Click, DoubleClick, Enter, Move, Leave } kind = Kind::Click;
  MouseButton button = MouseButton::Left;
  ButtonState state = ButtonState::Up;
};

// QuitRequested: the player chose to quit from a box of the window itself (its page kept
// failing); the application quits the way "Beenden" in the tray does.
enum class WindowEvent { FocusGained, FocusLost, Moved, Resized, CloseRequested, QuitRequested };

std::shared_ptr<TrayWindow> main_window(TrayApp& app);

// Skip-taskbar off, restore, show, focus: in this order, each whatever the previous did.
void bring_window_forward(TrayWindow& window);

// Hides the window into the tray: off the task bar, then hidden. Without a tray icon that
// would lose the window for good (only a second start could bring it back), so it is
// minimised onto the task bar instead. Gives the result of the last step.
std::expected<void, std::string> hide_window(TrayWindow& window, bool tray_icon_shown);

void on_tray_menu_event(TrayApp& app, std::string_view id);
void on_tray_icon_event(TrayApp& app, const TrayIconEvent& event);
// The second start's arguments and working folder are not used.
void on_second_instance(TrayApp& app, const std::vector<std::string>& args, std::string_view cwd);
void on_main_window_event(TrayApp& app, TrayWindow& window, WindowEvent event);

}  // namespace quorvel::shell

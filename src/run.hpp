#pragma once

namespace quorvel::app {

// Start-up in its fixed order, then the window event loop; ends the process itself.
[[noreturn]] void run();

}  // namespace quorvel::app

#pragma once
// Whether this process was started by WebKitWebDriver to be driven by tests.

namespace quorvel::shell {

// WebKitWebDriver starts the browser binary with WEBKIT_INSPECTOR_SERVER naming the inspector
// address it connects to; no other start sets it. Automation is allowed only then, so no
// command-line flag a player might pass can open the page to remote control.
bool started_for_automation();

}  // namespace quorvel::shell

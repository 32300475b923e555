#pragma once
// Runs one function on a thread with an 8 MiB stack and waits for it. A thread that cannot
// be started, or a function that ends abnormally, stops the process with 101.
#include <functional>

namespace quorvel::app {

inline constexpr size_t kContextStackBytes = 8 * 1024 * 1024;

void run_on_context_thread(const std::function<void()>& body);

}  // namespace quorvel::app

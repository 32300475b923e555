#pragma once
// How every sample route answers: JSON bodies, refusals with a message, paging parameters.
#include <httplib.h>

#include <cstdio>
#include <mutex>
#include <nlohmann/json.hpp>
#include <string>

namespace quorvel::devserver {

inline void send_json(httplib::Response& res, const nlohmann::json& body, int status = 200) {
  res.status = status;
  res.set_content(body.dump(), "application/json");
}

inline void refuse(httplib::Response& res, int status, const std::string& message) {
  send_json(res, nlohmann::json{{"message", message}}, status);
}

// A query parameter as a number; absent or unreadable gives the fallback, as a lenient server would.
inline int query_int(const httplib::Request& req, const char* key, int fallback) {
  if (!req.has_param(key)) return fallback;
  try {
    return std::stoi(req.get_param_value(key));
  } catch (...) {
    return fallback;
  }
}

// One line of the request log on standard error. Requests are served on many threads and tests
// read the log line by line, so each line goes out whole, never interleaved with another.
inline void log_line(const std::string& line) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

}  // namespace quorvel::devserver

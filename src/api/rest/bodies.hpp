#pragma once
// Request bodies: compact JSON, keys in declaration order; a three-state field that is
// not set leaves its key out, one set to null writes null.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "api/records/enums.hpp"

namespace quorvel::api::rest {

// Not set, set to null, or set to a value.
template <class T>
class TriState {
 public:
  TriState() = default;
  TriState(T value) : state_(std::move(value)) {}
  static TriState null() {
    TriState t;
    t.state_ = Null{};
    return t;
  }
  bool is_set() const { return !std::holds_alternative<Unset>(state_); }
  bool is_null() const { return std::holds_alternative<Null>(state_); }
  const T* value() const { return std::get_if<T>(&state_); }

 private:
  struct Unset {};
  struct Null {};
  std::variant<Unset, Null, T> state_;
};

struct BodyRequest {
  std::string body;
};
struct CreateThreadRequest {
  std::string category;
  std::string title;
  std::string body;
};
struct UpdateThreadRequest {
  TriState<std::string> title;
  TriState<std::string> body;
};
struct ReportRequest {
  TriState<int64_t> thread_id;
  TriState<int64_t> reply_id;
  records::Reason reason = records::Reason::Spam;
  TriState<std::string> comment;
};
struct AnswerPollRequest {
  std::optional<std::vector<std::string>> options;
  TriState<std::string> comment;
};
struct SendFeedbackRequest {
  int64_t game_id = 0;
  TriState<std::string> version_slug;
  std::string text;
  TriState<records::FeedbackSource> source;
};
struct StartPlaySessionRequest {
  int64_t game_version_id = 0;
};

void json_write_nullable_string(std::string& out, const TriState<std::string>& value);
void write_feedback_source(std::string& out, const TriState<records::FeedbackSource>& value);
// An enum value as the JSON string of its wire name.
void write_idea_status(std::string& out, records::IdeaStatus value);
void write_notification_kind(std::string& out, records::NotificationKind value);

void write_body_request(const BodyRequest& r, std::string& out);
void write_create_thread_request(const CreateThreadRequest& r, std::string& out);
void write_update_thread_request(const UpdateThreadRequest& r, std::string& out);
void write_report_request(const ReportRequest& r, std::string& out);
void write_answer_poll_request(const AnswerPollRequest& r, std::string& out);
void write_send_feedback_request(const SendFeedbackRequest& r, std::string& out);
void write_start_play_session_request(const StartPlaySessionRequest& r, std::string& out);

// The record written into a fresh buffer (room for 128 bytes to start with).
template <class Record>
std::string json_body(const Record& record, void (*writer)(const Record&, std::string&)) {
  std::string out;
  out.reserve(128);
  writer(record, out);
  return out;
}

std::vector<std::string> notification_kind_names(const std::vector<records::NotificationKind>& kinds);

}  // namespace quorvel::api::rest

/*
 * Builds JSON request bodies by appending to a string the caller owns. Each request function
 * creates an ObjectWriter, which opens the object, places commas and keys, and closes the object
 * when it goes out of scope. The functions supply the values in between, so a key must be followed
 * by exactly one value.
 */
#include "api/rest/bodies.hpp"

#include "api/json/json_text.hpp"

namespace quorvel::api::rest {

namespace {

// Writes the "," between entries and the key.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(out) { out_ += '{'; }
  // The closing brace comes from scope exit, so the text is complete only after the writing
  // function returns.
  ~ObjectWriter() { out_ += '}'; }
  // Returns the buffer right after the colon, ready for the value. The first call writes no comma;
  // with title A and body B the text grows to {"title":"A","body":"B" before the brace.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    api::json::append_json_string(out_, name);
    out_ += ':';
    return out_;
  }
  template <class T, class F>
  void tri(std::string_view name, const TriState<T>& field, F write_value) {
    // Must come before key(), or an unset field would leave a key without a value.
    if (!field.is_set()) return;
    std::string& out = key(name);
    if (field.is_null()) {
      out += "null";
    } else {
      // Unset and null are ruled out by now, so value() points to a real T.
      write_value(out, *field.value());
    }
  }

 private:
  // A reference, so the string must outlive the writer.
  std::string& out_;
  bool first_ = true;
};

}  // namespace

// Appends nothing when the value is unset, so test is_set() before writing a key for it.
void json_write_nullable_string(std::string& out, const TriState<std::string>& value) {
  if (value.is_null()) {
    out += "null";
  } else if (const auto* v = value.value()) {
    api::json::append_json_string(out, *v);
  }
}

// Has the same gap for an unset value as the function above; the feedback writer below guards
// against it.
void write_feedback_source(std::string& out, const TriState<records::FeedbackSource>& value) {
  if (value.is_null()) {
    out += "null";
  } else if (const auto* v = value.value()) {
    api::json::append_json_string(out, records::wire_name(*v));
  }
}

void write_idea_status(std::string& out, records::IdeaStatus value) {
  api::json::append_json_string(out, records::wire_name(value));
}

void write_notification_kind(std::string& out, records::NotificationKind value) {
  api::json::append_json_string(out, records::wire_name(value));
}

void write_body_request(const BodyRequest& r, std::string& out) {
  ObjectWriter w(out);
  // The argument w.key("body") is evaluated before the call, which puts the key ahead of its
  // value.
  api::json::append_json_string(w.key("body"), r.body);
}

void write_create_thread_request(const CreateThreadRequest& r, std::string& out) {
  ObjectWriter w(out);
  api::json::append_json_string(w.key("category"), r.category);
  api::json::append_json_string(w.key("title"), r.title);
  api::json::append_json_string(w.key("body"), r.body);
}

// With neither field set the result is {}.
void write_update_thread_request(const UpdateThreadRequest& r, std::string& out) {
  ObjectWriter w(out);
  w.tri("title", r.title, api::json::append_json_string);
  w.tri("body", r.body, api::json::append_json_string);
}

// Thread and reply ids are written independently, and nothing here demands exactly one. The reason
// is always written.
void write_report_request(const ReportRequest& r, std::string& out) {
  ObjectWriter w(out);
  w.tri("threadId", r.thread_id, api::json::append_json_integer);
  w.tri("replyId", r.reply_id, api::json::append_json_integer);
  api::json::append_json_string(w.key("reason"), records::wire_name(r.reason));
  w.tri("comment", r.comment, api::json::append_json_string);
}

void write_answer_poll_request(const AnswerPollRequest& r, std::string& out) {
  ObjectWriter w(out);
  // An absent list omits the key, while a present but empty one gives "options":[].
  if (r.options) {
    // The same string as out, so the brackets and entries land directly after the key.
    std::string& o = w.key("options");
    o += '[';
    for (size_t i = 0; i < r.options->size(); ++i) {
      if (i > 0) o += ',';
      api::json::append_json_string(o, (*r.options)[i]);
    }
    o += ']';
  }
  w.tri("comment", r.comment, api::json::append_json_string);
}

void write_send_feedback_request(const SendFeedbackRequest& r, std::string& out) {
  ObjectWriter w(out);
  api::json::append_json_integer(w.key("gameId"), r.game_id);
  w.tri("versionSlug", r.version_slug, api::json::append_json_string);
  api::json::append_json_string(w.key("text"), r.text);
  // The check comes first because w.key("source") would write the key even if no value followed.
  if (r.source.is_set()) write_feedback_source(w.key("source"), r.source);
}

void write_start_play_session_request(const StartPlaySessionRequest& r, std::string& out) {
  ObjectWriter w(out);
  api::json::append_json_integer(w.key("gameVersionId"), r.game_version_id);
}

// Returns owned strings in input order, duplicates included; an empty input gives an empty result.
std::vector<std::string> notification_kind_names(const std::vector<records::NotificationKind>& kinds) {
  std::vector<std::string> names;
  names.reserve(kinds.size());
  for (auto k : kinds) names.emplace_back(records::wire_name(k));
  return names;
}

}  // namespace quorvel::api::rest

/*
 * Reads the user's playtime and reports play sessions. A session is started with a request record,
 * after which heartbeat and stop refer to it by its id in the path. The start therefore has to
 * come first.
 */
#include "api/operations/playtime.hpp"

#include "api/rest/answer_reader.hpp"
#include "api/rest/executor.hpp"

namespace quorvel::api::operations {

namespace {

constexpr rest::Operation<rest::MyPlaytimeError, UserPlaytimeResponse> kMyPlaytime{
    "GET", "/api/users/me/playtime", rest::Auth::Bearer};
constexpr rest::Operation<rest::StartSessionError, StartPlaySessionResponse> kStartSession{
    "POST", "/api/playtime/start", rest::Auth::Bearer};
// The session id is the last segment here and in kStopSession, after the name of the action, not
// before it as in the feedback routes.
constexpr rest::Operation<rest::HeartbeatError, HeartbeatResponse> kHeartbeat{
    "POST", "/api/playtime/heartbeat/{sessionId}", rest::Auth::Bearer};
constexpr rest::Operation<rest::StopSessionError, StopPlaySessionResponse> kStopSession{
    "POST", "/api/playtime/stop/{sessionId}", rest::Auth::Bearer};

}  // namespace

Call<UserPlaytimeResponse, rest::MyPlaytimeError> my_playtime(Configuration config) {
  return rest::execute(kMyPlaytime, std::move(config), {});
}

Call<StartPlaySessionResponse, rest::StartSessionError> start_session(Configuration config,
                                                                      StartPlaySessionRequest request) {
  return rest::execute(kStartSession, std::move(config), {}, {},
                       rest::json_body(request, rest::write_start_play_session_request));
}

Call<HeartbeatResponse, rest::HeartbeatError> heartbeat(Configuration config, int64_t session_id) {
  // Needs no body: for session 99 the request is meant for /api/playtime/heartbeat/99.
  return rest::execute(kHeartbeat, std::move(config), {rest::encode_path_segment(session_id)});
}

Call<StopPlaySessionResponse, rest::StopSessionError> stop_session(Configuration config, int64_t session_id) {
  return rest::execute(kStopSession, std::move(config), {rest::encode_path_segment(session_id)});
}

}  // namespace quorvel::api::operations

/*
 * Declares the playtime total and the three calls of a play session: start, heartbeat and stop.
 */
#pragma once
// REST operations of the group "playtime".
#include "api/operations/call.hpp"
#include "api/records/games.hpp"

namespace quorvel::api::operations {

Call<UserPlaytimeResponse, rest::MyPlaytimeError> my_playtime(Configuration config);
Call<StartPlaySessionResponse, rest::StartSessionError> start_session(Configuration config,
                                                                      StartPlaySessionRequest request);
// Heartbeat and stop take the same arguments but answer with different records.
Call<HeartbeatResponse, rest::HeartbeatError> heartbeat(Configuration config, int64_t session_id);
Call<StopPlaySessionResponse, rest::StopSessionError> stop_session(Configuration config, int64_t session_id);

}  // namespace quorvel::api::operations

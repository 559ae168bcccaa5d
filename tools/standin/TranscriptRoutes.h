#pragma once

class StandInServer;
struct StandInState;

// The transcript segments of live sessions: reconcile (batches of at most 500 final
// segments) and fetch. `state` must outlive `server`.
void installTranscriptRoutes(StandInServer &server, StandInState &state);

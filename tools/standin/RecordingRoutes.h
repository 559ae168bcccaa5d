#pragma once

class StandInServer;
struct StandInState;

// The cloud recording endpoints under "v1/recordings": the cursor-paged listing, the
// trash listing, get, rename, move, trash, restore and purge. Recordings are filed in
// the course spaces and notebooks of the library state. `state` must outlive `server`.
void installRecordingRoutes(StandInServer &server, StandInState &state);

#pragma once

class StandInServer;
struct StandInState;

// Note sync and the note endpoints: push (one mutation after another, each checked against
// the note's revision), pull by feed cursor, the note listings, restores, revision
// restores, purge and revision history. `state` must outlive `server`.
void installNoteSyncRoutes(StandInServer &server, StandInState &state);

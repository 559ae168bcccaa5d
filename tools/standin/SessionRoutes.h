#pragma once

class StandInServer;
struct StandInState;

// The live-session endpoints under "v1/sessions" and the glossary catalogue. `state` must
// outlive `server`.
void installSessionRoutes(StandInServer &server, StandInState &state);

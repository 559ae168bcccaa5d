#pragma once

class StandInServer;
struct StandInState;

// Installs the routes of every subsystem; the executable and the test fixture both serve
// exactly this set. `state` must outlive `server`.
void installAllRoutes(StandInServer &server, StandInState &state);

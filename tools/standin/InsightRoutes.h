#pragma once

class StandInServer;
struct StandInState;

// Insight jobs, saved outlines and the assistant under "v1/recordings/{id}/". `state`
// must outlive `server`.
void installInsightRoutes(StandInServer &server, StandInState &state);

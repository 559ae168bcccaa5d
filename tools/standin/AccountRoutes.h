#pragma once

class StandInServer;
struct StandInState;

// The account endpoints: e-mail preferences, the support chat identity and account
// deletion. `state` must outlive `server`.
void installAccountRoutes(StandInServer &server, StandInState &state);

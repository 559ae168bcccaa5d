#pragma once

class StandInServer;
struct StandInState;

// Cloud audio: registration of audio objects, the storage that receives their uploads
// ("/storage/uploads/…", outside the API), finalisation, and the export of a recording's
// audio with its redirect to storage ("/storage/exports/…"). `state` must outlive `server`.
void installAudioRoutes(StandInServer &server, StandInState &state);

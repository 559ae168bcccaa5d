/*
 * Calls the route installer of each subsystem in turn on one server, handing the shared state to
 * all but the support routes.
 */
#include "standin/StandInRoutes.h"

#include "standin/AccountRoutes.h"
#include "standin/InsightRoutes.h"
#include "standin/AudioRoutes.h"
#include "standin/LibraryRoutes.h"
#include "standin/NoteSyncRoutes.h"
#include "standin/RealtimeRoutes.h"
#include "standin/RecordingRoutes.h"
#include "standin/SessionRoutes.h"
#include "standin/SignInRoutes.h"
#include "standin/SupportRoutes.h"
#include "standin/TranscriptRoutes.h"
#include "standin/UpdateFeedRoutes.h"

void installAllRoutes(StandInServer &server, StandInState &state)
{
    // The order counts where two patterns fit the same request: the server keeps routes in the
    // order they were added and the first match answers.
    installSessionRoutes(server, state);
    installAccountRoutes(server, state);
    installInsightRoutes(server, state);
    installNoteSyncRoutes(server, state);
    installAudioRoutes(server, state);
    installTranscriptRoutes(server, state);
    installRecordingRoutes(server, state);
    installLibraryRoutes(server, state);
    installRealtimeRoutes(server, state);
    installSignInRoutes(server, state);
    installSupportRoutes(server);
    installUpdateFeedRoutes(server, state);
}

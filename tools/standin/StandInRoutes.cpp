#include "standin/StandInRoutes.h"

#include "standin/LibraryRoutes.h"
#include "standin/RecordingRoutes.h"
#include "standin/SessionRoutes.h"

void installAllRoutes(StandInServer &server, StandInState &state)
{
    installSessionRoutes(server, state);
    installRecordingRoutes(server, state);
    installLibraryRoutes(server, state);
}

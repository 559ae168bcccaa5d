#include "standin/StandInRoutes.h"

#include "standin/SessionRoutes.h"

void installAllRoutes(StandInServer &server, StandInState &state)
{
    installSessionRoutes(server, state);
}

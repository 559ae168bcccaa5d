#include "standin/SessionRoutes.h"

#include "standin/RouteHelpers.h"
#include "standin/StandInServer.h"
#include "standin/StandInState.h"

void installSessionRoutes(StandInServer &server, StandInState &state)
{
    server.addRoute("DELETE", QRegularExpression(QStringLiteral("^/v1/sessions/([^/]+)$")),
                    [&state](const RecordedRequest &request, const QRegularExpressionMatch &match) {
                        if (!RouteHelpers::signedInCaller(request, state))
                            return RouteHelpers::unauthorized();
                        state.endedSessionIds.insert(RouteHelpers::decodedCapture(match, 1));
                        return StandInAnswer::empty(204);
                    });
}

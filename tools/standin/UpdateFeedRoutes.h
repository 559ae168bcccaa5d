#pragma once

#include "standin/UpdateFeedState.h"

#include <QByteArray>

class StandInServer;
struct StandInState;

// The update feed below the API base ("updates/appcast.xml"), an RSS appcast of the
// releases in `state.updateFeed`, in the order given.
void installUpdateFeedRoutes(StandInServer &server, StandInState &state);

// The feed's document for `releases`.
[[nodiscard]] QByteArray updateFeedDocument(const QList<StandInRelease> &releases);

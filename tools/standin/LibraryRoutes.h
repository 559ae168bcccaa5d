#pragma once

#include "standin/StandInAnswer.h"

#include "model/LibraryErrorCode.h"

#include <QJsonObject>
#include <QString>

#include <optional>

class StandInServer;
struct StandInState;

// The course space and notebook endpoints: listing, creation, rename, trash, restore,
// purge and the trash listing under "v1/course-spaces" and "v1/notebooks". `state`
// must outlive `server`.
void installLibraryRoutes(StandInServer &server, StandInState &state);

namespace Library {

// A refusal carrying a library error code: {"code", "message"} plus `extra`.
[[nodiscard]] StandInAnswer refusal(int status, LibraryErrorCode code, const QString &message, QJsonObject extra = {});

// Finishes the purges that are due: accepted ones whose delay has run out, and trashed
// groups and recordings whose purge date has passed. Every route calls it first.
void settle(StandInState &state);

// Why `owner` cannot file something in this course space and notebook, or nullopt when
// it can. No course space at all (and no notebook) is the unfiled place and always fine.
[[nodiscard]] std::optional<StandInAnswer> refuseDestination(StandInState &state, const QString &owner,
                                                             const std::optional<QString> &courseSpaceId,
                                                             const std::optional<QString> &notebookId);

// The trash group that keeps the container `id` of `owner` from being used, if any:
// its own, or for a notebook its course space's.
[[nodiscard]] std::optional<QString> blockingTrashGroup(StandInState &state, const QString &owner,
                                                        const QString &containerId);

} // namespace Library

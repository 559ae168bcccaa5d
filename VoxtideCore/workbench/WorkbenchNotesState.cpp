#include "workbench/WorkbenchNotesState.h"

WorkbenchNotesState::WorkbenchNotesState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    needsCourseChoice.observe([this](bool old) {
        if (old && !needsCourseChoice.get() && noteSyncError.get() == chooseCourseToSyncText())
            noteSyncError.set(std::nullopt);
    });
}

QString WorkbenchNotesState::chooseCourseToSyncText()
{
    return QStringLiteral("Choose or create a course to sync your notes.");
}

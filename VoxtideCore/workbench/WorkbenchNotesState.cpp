/*
 * Sets up two reactions to published values: one withdraws the course-choice message once no
 * choice is needed, the other works out which notes disappeared and announces their ids.
 */
#include "workbench/WorkbenchNotesState.h"

WorkbenchNotesState::WorkbenchNotesState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    needsCourseChoice.observe([this](bool old) {
        // Only this exact message is withdrawn; any other sync error stays.
        if (old && !needsCourseChoice.get() && noteSyncError.get() == chooseCourseToSyncText())
            noteSyncError.set(std::nullopt);
    });
    notes.observe([this](const std::vector<Note> &old) {
        QSet<QString> current;
        for (const Note &note : notes.get())
            current.insert(note.id);
        QSet<QString> removed;
        for (const Note &note : old)
            if (!current.contains(note.id))
                removed.insert(note.id);
        // Ids alone are compared, so an edited or reordered note is not reported.
        if (!removed.isEmpty())
            Q_EMIT notesRemoved(removed);
    });
}

QString WorkbenchNotesState::chooseCourseToSyncText()
{
    return QStringLiteral("Choose or create a course to sync your notes.");
}

#include "library/WorkbenchLibraryState.h"

#include "foundation/IdsNotIn.h"

WorkbenchLibraryState::WorkbenchLibraryState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    trashedRecordings.observe([this](const std::vector<Recording> &old) {
        if (const QSet<QString> added = idsNotIn(trashedRecordings.get(), old, &Recording::id); !added.isEmpty())
            Q_EMIT recordingsTrashed(added);
    });
}

void WorkbenchLibraryState::postLibraryNotice(QString text)
{
    // Counted here, not by an observer of the notice: the text shown already does not
    // change the notice, yet posted again it is a new one.
    libraryNotice.set(std::move(text));
    libraryNoticeSerial.set(libraryNoticeSerial.get() + 1);
}

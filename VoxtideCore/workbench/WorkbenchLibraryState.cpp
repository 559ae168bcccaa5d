#include "workbench/WorkbenchLibraryState.h"

#include "foundation/IdsNotIn.h"

WorkbenchLibraryState::WorkbenchLibraryState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    libraryNotice.observe([this](const std::optional<QString> &) {
        if (libraryNotice.get())
            libraryNoticeSerial.set(libraryNoticeSerial.get() + 1);
    });
    trashedRecordings.observe([this](const std::vector<Recording> &old) {
        if (const QSet<QString> added = idsNotIn(trashedRecordings.get(), old, &Recording::id); !added.isEmpty())
            Q_EMIT recordingsTrashed(added);
    });
}

void WorkbenchLibraryState::postLibraryNotice(QString text)
{
    // The text shown already does not change the notice, so its observer does not count
    // it: the serial moves on here instead.
    if (!libraryNotice.set(std::move(text)))
        libraryNoticeSerial.set(libraryNoticeSerial.get() + 1);
}

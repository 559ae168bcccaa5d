/*
 * Compares the keys of the detail recordings before and after a change and signals the ids that
 * went away, staying silent when none did.
 */
#include "recordingsmodel/WorkbenchRecordingsState.h"

#include "foundation/IdsNotIn.h"

WorkbenchRecordingsState::WorkbenchRecordingsState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    detailRecordings.observe([this](const QHash<QString, Recording> &old) {
        // Keyed by recording id.
        if (const QSet<QString> removed = idsNotIn(old.keys(), detailRecordings.get().keys(), std::identity());
            !removed.isEmpty())
            Q_EMIT detailRecordingsRemoved(removed);
    });
}

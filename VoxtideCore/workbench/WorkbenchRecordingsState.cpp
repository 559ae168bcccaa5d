/*
 * Compares the detail recordings by id before and after a change and announces those that
 * disappeared; a recording replaced under the same id is not reported.
 */
#include "workbench/WorkbenchRecordingsState.h"

WorkbenchRecordingsState::WorkbenchRecordingsState(QObject *parent)
    : WorkbenchStateArea(parent)
{
    detailRecordings.observe([this](const QHash<QString, Recording> &old) {
        QSet<QString> removed;
        for (auto it = old.keyBegin(); it != old.keyEnd(); ++it)
            if (!detailRecordings.get().contains(*it))
                removed.insert(*it);
        if (!removed.isEmpty())
            Q_EMIT detailRecordingsRemoved(removed);
    });
}

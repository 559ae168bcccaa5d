#pragma once

#include "model/Defaults.h"
#include "model/Recording.h"
#include "model/RemoteCourseSpace.h"
#include "model/RemoteTrashedContainer.h"
#include "model/RemoteTrashGroupResult.h"
#include "recordings/RecordingDismissal.h"
#include "workspace/WorkbenchStateArea.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <chrono>
#include <optional>
#include <vector>

// The library of the current owner: course spaces and notebooks, "Recently Deleted", the
// library notice. The library operations change it.
// One rule of its own: every posted notice (not its removal) increments
// libraryNoticeSerial, so that the same text posted twice is two changes; a notice is
// posted through postLibraryNotice(), the one place that counts it.
//
// Main thread only; owned by the WorkbenchModel.
class WorkbenchLibraryState final : public WorkbenchStateArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchLibraryState)

public:
    explicit WorkbenchLibraryState(QObject *parent = nullptr);

    // Shows `text` as the library notice and counts it as a new one.
    void postLibraryNotice(QString text);

    // --- published ------------------------------------------------------------
    Published<std::vector<RemoteCourseSpace>> courseSpaces{*this};
    // As listed, for the course of the note context.
    Published<std::vector<RemoteNotebook>> notebooks{*this};
    // Course space id to its notebooks.
    Published<QHash<QString, std::vector<RemoteNotebook>>> notebooksByCourse{*this};
    Published<bool> supportsRecordingTrash{*this, false};
    Published<bool> supportsContainerTrash{*this, false};
    Published<std::vector<Recording>> trashedRecordings{*this};
    Published<std::vector<RemoteTrashedContainer>> trashedContainers{*this};
    Published<std::optional<RemoteTrashGroupResult>> lastTrashedGroup{*this};
    // Posted through postLibraryNotice(); written as none to take it away.
    Published<std::optional<QString>> libraryNotice{*this};
    // Moved on by postLibraryNotice() alone.
    Published<qint64> libraryNoticeSerial{*this, 0};

Q_SIGNALS:
    // Recordings newly in "Recently Deleted", after the area's change; a restore (an id
    // leaving the list) is not announced here.
    void recordingsTrashed(const QSet<QString> &ids);
};

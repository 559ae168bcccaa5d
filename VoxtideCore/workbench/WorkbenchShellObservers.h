#pragma once

#include "workbench/WorkbenchNavigation.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class WorkbenchNavigator;
class WorkbenchModel;

// What keeps one main window's detail pages in step with the model: a note that was
// deleted, a recording whose detail copy went away and a recording moved to "Recently
// Deleted" leave the path (and the library selection when it named them); leaving the page
// of the recording that is playing pauses it, and a playback still waiting for a recording
// that is no longer on the path, or that has left the recordings list, is called off;
// opening All notes shows all notes.
//
// Main thread only; one per main window. The model and the navigation must outlive it.
class WorkbenchShellObservers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchShellObservers)

public:
    WorkbenchShellObservers(WorkbenchModel &model, WorkbenchNavigator &navigation, QObject *parent = nullptr);
    ~WorkbenchShellObservers() override;

private:
    void navigationChanged();
    void recordingsChanged();
    // Takes every `kind` entry with one of `ids` off the path, and the library selection
    // when it is one of them.
    void prune(WorkbenchDetail::Kind kind, const QSet<QString> &ids);

    WorkbenchModel &m_model;
    WorkbenchNavigator &m_navigation;
    // As last seen, to tell what of the navigation changed.
    WorkbenchRoute m_route;
    QList<WorkbenchDetail> m_path;
    // The recording whose playback waits for its audio, and whether the list held it.
    std::optional<QString> m_watchedPlayback;
    bool m_watchedPlaybackListed = false;
};

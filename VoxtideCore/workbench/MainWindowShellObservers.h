#pragma once

#include "workbench/MacNavigation.h"

#include <QObject>
#include <QSet>
#include <QString>

#include <optional>

class MainWindowNavigation;
class WorkbenchModel;

// What keeps one main window's detail pages in step with the model: a note that was
// deleted, a recording whose detail copy went away and a recording moved to "Recently
// Deleted" leave the path (and the library selection when it named them); leaving the page
// of the recording that is playing pauses it, and a playback still waiting for a recording
// that is no longer on the path, or that has left the recordings list, is called off;
// opening All notes shows all notes.
//
// Main thread only; one per main window. The model and the navigation must outlive it.
class MainWindowShellObservers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindowShellObservers)

public:
    MainWindowShellObservers(WorkbenchModel &model, MainWindowNavigation &navigation, QObject *parent = nullptr);
    ~MainWindowShellObservers() override;

private:
    void navigationChanged();
    void recordingsChanged();
    // Takes every `kind` entry with one of `ids` off the path, and the library selection
    // when it is one of them.
    void prune(MacDetail::Kind kind, const QSet<QString> &ids);

    WorkbenchModel &m_model;
    MainWindowNavigation &m_navigation;
    // As last seen, to tell what of the navigation changed.
    MacRoute m_route;
    QList<MacDetail> m_path;
    // The recording whose playback waits for its audio, and whether the list held it.
    std::optional<QString> m_watchedPlayback;
    bool m_watchedPlaybackListed = false;
};

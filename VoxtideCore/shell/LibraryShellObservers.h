#pragma once

#include "foundation/DelayedCalls.h"

#include <QObject>
#include <QtGlobal>

#include <chrono>
#include <memory>

class WorkbenchFlow;
class WorkbenchModel;

// What one main window does on its own side when the library changes by itself: a library
// notice stays for noticeDuration and is then taken away, unless a newer one came meanwhile
// (each notice counts, the same text posted twice too, and a newer one calls off the wait of
// the one before); and once the model no longer needs a course for new notes, the user's
// "Later" is forgotten, so that a later loss of the course asks again.
//
// Only changes after the window was built count, except that a notice already shown then
// gets its time too. The window's navigation follows removed courses and notebooks by
// itself (WorkbenchNavigator) and the banner column reads notices and errors out.
//
// Main thread only; one per main window, owned by its flow. The model and the flow outlive it.
class LibraryShellObservers final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryShellObservers)

public:
    static constexpr std::chrono::milliseconds noticeDuration{6000};

    LibraryShellObservers(WorkbenchModel &model, WorkbenchFlow &flow, QObject *parent = nullptr);
    ~LibraryShellObservers() override;

    // The clock the notice's time runs on; Qt's timers unless a test hands its own, which
    // must outlive this object. A notice waiting now starts its time over on the new clock.
    void setDelayedCalls(DelayedCalls &calls);

private:
    void libraryChanged();
    void notesChanged();
    void presentNotice();

    WorkbenchModel &m_model;
    WorkbenchFlow &m_flow;
    QtDelayedCalls m_timers;
    DelayedCalls *m_calls = &m_timers;
    // The serial of the notice last seen, and the wait that takes it away.
    qint64 m_noticeSerial;
    std::unique_ptr<DelayedCalls::Pending> m_noticeClear;
    bool m_neededCourseChoice;
};

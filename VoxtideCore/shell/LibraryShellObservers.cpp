/*
 * Watches the library and notes state for one window and acts on edges rather than values: the
 * handlers receive no detail of what changed, so each compares the current field with the one
 * remembered from last time. A new notice serial leads to presentNotice(), which holds at most one
 * pending wait. A fall of needsCourseChoice from true to false is passed on to the flow.
 */
#include "shell/LibraryShellObservers.h"

#include "library/LibraryModel.h"
#include "library/WorkbenchLibraryState.h"
#include "notes/NotesModel.h"
#include "notes/WorkbenchNotesState.h"
#include "shell/WorkbenchFlow.h"
#include "workbench/WorkbenchModel.h"

LibraryShellObservers::LibraryShellObservers(WorkbenchModel &model, WorkbenchFlow &flow, QObject *parent)
    : QObject(parent)
    , m_model(model)
    , m_flow(flow)
    , m_noticeSerial(model.library().state().libraryNoticeSerial.get())
    , m_neededCourseChoice(model.notes().state().needsCourseChoice.get())
{
    connect(&model.library().state(), &WorkbenchStateArea::changed, this, &LibraryShellObservers::libraryChanged);
    connect(&model.notes().state(), &WorkbenchStateArea::changed, this, &LibraryShellObservers::notesChanged);
    presentNotice();
}

// Members are destroyed in reverse order, so the pending wait goes before m_timers, the clock it
// may be running on.
LibraryShellObservers::~LibraryShellObservers() = default;

void LibraryShellObservers::setDelayedCalls(DelayedCalls &calls)
{
    m_calls = &calls;
    presentNotice();
}

void LibraryShellObservers::libraryChanged()
{
    const qint64 serial = m_model.library().state().libraryNoticeSerial.get();
    // An equal serial means that some other library field changed; going on would restart the wait
    // and keep the notice up longer.
    if (serial == m_noticeSerial)
        return;
    m_noticeSerial = serial;
    presentNotice();
}

void LibraryShellObservers::presentNotice()
{
    // A newer notice calls off the wait of the one before: only its own time counts now.
    m_noticeClear.reset();
    if (!m_model.library().state().libraryNotice.get())
        return;
    const qint64 serial = m_noticeSerial;
    m_noticeClear = m_calls->schedule(noticeDuration, [this, serial] {
        // A notice posted meanwhile, even of the same text, stays for its own time.
        if (m_model.library().state().libraryNoticeSerial.get() == serial)
            m_model.library().dismissLibraryNotice();
    });
}

void LibraryShellObservers::notesChanged()
{
    const bool needed = m_model.notes().state().needsCourseChoice.get();
    // Acts on the step from needed to not needed, so later changes with the flag still false leave
    // the flow alone.
    if (m_neededCourseChoice && !needed)
        m_flow.setCourseChoiceDeferred(false);
    m_neededCourseChoice = needed;
}

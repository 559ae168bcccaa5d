/*
 * Shows one page of a stack, chosen from the navigation and the notes. A change in either
 * schedules a refresh, which works out the InspectorChoice again and switches to its page;
 * refreshNow does so at once. The live page and the placeholder are made in the constructor, the
 * recording's and the note's pages by factories on first use. Set-ups for those two are kept in
 * lists, which the factories run on a new page.
 */
#include "insights/WorkbenchInspector.h"

#include "foundation/RefreshScheduler.h"
#include "insights/LiveInspectorView.h"
#include "insights/RecordingInspectorHost.h"
#include "kit/ContentUnavailableView.h"
#include "kit/PagesOnFirstUse.h"
#include "notes/NoteHistoryPanel.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QStackedLayout>

WorkbenchInspector::WorkbenchInspector(WorkbenchModel &model, WorkbenchNavigator &navigation, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_stack(new QStackedLayout(this))
    , m_pages(std::make_unique<PagesOnFirstUse>(*m_stack))
    , m_live(new LiveInspectorView(model))
    , m_placeholder(new ContentUnavailableView)
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("macInspector"));
    m_placeholder->setObjectName(QStringLiteral("inspectorPlaceholder"));
    m_pages->setFactory(recordingPage, [this] {
        auto *page = new RecordingInspectorHost(m_model, m_navigation);
        // The list is read when the page is made, not when the factory is registered, so set-ups
        // added after the constructor are included, in the order they were added.
        for (const RecordingSetUp &setUp : m_recordingSetUps)
            setUp(*page);
        return page;
    });
    m_pages->setFactory(notePage, [this] {
        auto *page = new NoteHistoryPanel(m_model);
        for (const NoteHistorySetUp &setUp : m_noteSetUps)
            setUp(*page);
        return page;
    });
    for (QWidget *page : std::initializer_list<QWidget *>{m_live, m_placeholder})
        m_stack->addWidget(page);
    connect(&navigation, &WorkbenchNavigator::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.notes().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Last, as it runs refresh, which needs the factories and the stack's pages in place.
    refreshNow();
}

WorkbenchInspector::~WorkbenchInspector() = default;

QWidget *WorkbenchInspector::currentView() const
{
    return m_stack->currentWidget();
}

RecordingInspectorHost &WorkbenchInspector::recording() const
{
    // The cast relies on the factory registered for this page number making this type; change the
    // two together.
    return *static_cast<RecordingInspectorHost *>(m_pages->page(recordingPage));
}

NoteHistoryPanel &WorkbenchInspector::noteHistory() const
{
    return *static_cast<NoteHistoryPanel *>(m_pages->page(notePage));
}

void WorkbenchInspector::setUpRecording(RecordingSetUp setUp)
{
    // A page already made gets the set-up now, since its factory has read the list. The call comes
    // before the push_back, which moves the function away.
    if (auto *made = static_cast<RecordingInspectorHost *>(m_pages->madePage(recordingPage)))
        setUp(*made);
    m_recordingSetUps.push_back(std::move(setUp));
}

void WorkbenchInspector::setUpNoteHistory(NoteHistorySetUp setUp)
{
    if (auto *made = static_cast<NoteHistoryPanel *>(m_pages->madePage(notePage)))
        setUp(*made);
    m_noteSetUps.push_back(std::move(setUp));
}

void WorkbenchInspector::setChapterJump(RecordingChaptersSection::ChapterJump jump)
{
    // The page gets a copy of `jump`, not the captured one itself, so this set-up can run more
    // than once.
    setUpRecording([jump = std::move(jump)](RecordingInspectorHost &page) { page.setChapterJump(jump); });
}

void WorkbenchInspector::setLiveOutlineJump(LiveOutlineView::JumpAction jump)
{
    m_live->setJump(std::move(jump));
}

void WorkbenchInspector::refreshNow()
{
    // Scheduled first, so that flush has a refresh to run even when nothing has changed.
    m_refresh->schedule();
    m_refresh->flush();
}

void WorkbenchInspector::refresh()
{
    m_choice = InspectorChoice::of(m_navigation.navigation(), m_model.notes().state().notes.get());
    // The history loads as its note comes up, and again when the inspector comes back to it.
    const bool showsNote = m_choice.kind == InspectorChoice::Kind::note;
    // Without the second test, choosing anything but a note would make the history page merely to
    // clear it. Once made, it is given an empty ID whenever no note is chosen.
    if (showsNote || m_pages->madePage(notePage))
        noteHistory().showNote(showsNote ? m_choice.id : QString());
    switch (m_choice.kind) {
    case InspectorChoice::Kind::recording:
        m_pages->show(recordingPage);
        break;
    case InspectorChoice::Kind::note:
        m_pages->show(notePage);
        break;
    case InspectorChoice::Kind::noteNotFound:
        // Two cases share the placeholder, so each sets its content before showing it.
        m_placeholder->setContent(QStringLiteral("Note not found"), QStringLiteral("note.text"));
        m_stack->setCurrentWidget(m_placeholder);
        break;
    case InspectorChoice::Kind::live:
        m_stack->setCurrentWidget(m_live);
        break;
    case InspectorChoice::Kind::nothing:
        m_placeholder->setContent(QStringLiteral("Nothing to inspect"), QStringLiteral("sidebar.trailing"),
                                  QStringLiteral("Open a recording or note to see its details here."));
        m_stack->setCurrentWidget(m_placeholder);
        break;
    }
}

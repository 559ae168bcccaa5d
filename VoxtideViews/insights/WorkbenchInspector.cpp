#include "insights/WorkbenchInspector.h"

#include "foundation/RefreshScheduler.h"
#include "insights/LiveInspectorView.h"
#include "insights/RecordingInspectorHost.h"
#include "kit/ContentUnavailableView.h"
#include "notes/NoteHistoryPanel.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QStackedLayout>

WorkbenchInspector::WorkbenchInspector(WorkbenchModel &model, WorkbenchNavigator &navigation, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_navigation(navigation)
    , m_stack(new QStackedLayout(this))
    , m_recording(new RecordingInspectorHost(model, navigation))
    , m_note(new NoteHistoryPanel(model))
    , m_live(new LiveInspectorView(model))
    , m_placeholder(new ContentUnavailableView)
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("macInspector"));
    m_placeholder->setObjectName(QStringLiteral("inspectorPlaceholder"));
    for (QWidget *page : std::initializer_list<QWidget *>{m_recording, m_note, m_live, m_placeholder})
        m_stack->addWidget(page);
    connect(&navigation, &WorkbenchNavigator::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.notes().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    refreshNow();
}

WorkbenchInspector::~WorkbenchInspector() = default;

QWidget *WorkbenchInspector::currentView() const
{
    return m_stack->currentWidget();
}

void WorkbenchInspector::setChapterJump(RecordingChaptersSection::ChapterJump jump)
{
    m_recording->setChapterJump(std::move(jump));
}

void WorkbenchInspector::setLiveOutlineJump(LiveOutlineView::JumpAction jump)
{
    m_live->setJump(std::move(jump));
}

void WorkbenchInspector::refreshNow()
{
    m_refresh->schedule();
    m_refresh->flush();
}

void WorkbenchInspector::refresh()
{
    m_choice = InspectorChoice::of(m_navigation.navigation(), m_model.notes().state().notes.get());
    // The history loads as its note comes up, and again when the inspector comes back to it.
    m_note->showNote(m_choice.kind == InspectorChoice::Kind::note ? m_choice.id : QString());
    switch (m_choice.kind) {
    case InspectorChoice::Kind::recording:
        m_stack->setCurrentWidget(m_recording);
        break;
    case InspectorChoice::Kind::note:
        m_stack->setCurrentWidget(m_note);
        break;
    case InspectorChoice::Kind::noteNotFound:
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

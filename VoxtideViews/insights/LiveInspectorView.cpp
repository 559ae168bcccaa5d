#include "insights/LiveInspectorView.h"

#include "foundation/RefreshScheduler.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/LiveSummaryCard.h"
#include "shell/InspectorChoice.h"
#include "shell/LiveSessionPhase.h"
#include "workbench/WorkbenchModel.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

LiveInspectorView::LiveInspectorView(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_outline(new LiveOutlineFollowingView)
    , m_summaryScroll(new QScrollArea)
    , m_summaryCard(new LiveSummaryCard)
    , m_emptyCard(new LiveSummaryCard)
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("liveInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    auto *pages = new QWidget(this);
    m_stack = new QStackedLayout(pages);
    layout->addWidget(pages);

    m_summaryScroll->setFrameShape(QFrame::NoFrame);
    m_summaryScroll->setWidgetResizable(true);
    m_summaryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_summaryScroll->setFocusPolicy(Qt::NoFocus);
    m_summaryScroll->setWidget(m_summaryCard);
    m_summaryScroll->viewport()->setAutoFillBackground(false);
    m_summaryCard->setAutoFillBackground(false);

    m_stack->addWidget(m_emptyCard);
    m_stack->addWidget(m_summaryScroll);
    m_stack->addWidget(m_outline);

    connect(&model.live().session(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.insights().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    refreshNow();
}

LiveInspectorView::~LiveInspectorView() = default;

void LiveInspectorView::setJump(LiveOutlineView::JumpAction jump)
{
    m_jump = std::move(jump);
    refreshNow();
}

QWidget *LiveInspectorView::currentView() const
{
    return m_stack->currentWidget();
}

void LiveInspectorView::refreshNow()
{
    m_refresh->schedule();
    m_refresh->flush();
}

void LiveInspectorView::refresh()
{
    const WorkbenchSessionState &session = m_model.live().session();
    const WorkbenchInsightsState &insights = m_model.insights().state();
    const bool isRecording = session.isRecording.get();
    const bool isFinishing = session.isFinishingRecording.get();
    const bool hadOutline = m_content.outlineIfAny() != nullptr;
    m_content = liveInspectorContent(liveSessionPhase(session), insights.liveOutline.get(), insights.liveSummary.get());

    if (const LiveOutline *outline = m_content.outlineIfAny()) {
        if (!hadOutline)
            m_outline->restart();
        m_outline->setOutline(*outline);
        m_outline->setOnJump(isRecording ? m_jump : LiveOutlineView::JumpAction());
        m_outline->setFinishing(isFinishing);
        m_stack->setCurrentWidget(m_outline);
    } else if (const LiveTranslationSummary *summary = m_content.summaryIfAny()) {
        m_summaryCard->setState(*summary, isRecording, false);
        m_stack->setCurrentWidget(m_summaryScroll);
    } else {
        m_emptyCard->setState(std::nullopt, isRecording, isFinishing);
        m_stack->setCurrentWidget(m_emptyCard);
    }
}

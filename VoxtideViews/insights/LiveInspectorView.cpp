/*
 * Picks one of three pages for the live session: the outline, the summary in a scroll area, or an
 * empty card. Changes in the model's session or insights schedule a refresh, and refresh() derives
 * the content from both, fills the matching page and only then shows it. The outline and summary
 * pages are built by factories on first use, while the empty card exists from the start.
 */
#include "insights/LiveInspectorView.h"

#include "foundation/RefreshScheduler.h"
#include "insights/LiveOutlineFollowingView.h"
#include "insights/LiveSummaryCard.h"
#include "kit/PagesOnFirstUse.h"
#include "kit/ScrollBarClearance.h"
#include "shell/InspectorChoice.h"
#include "shell/LiveSessionPhase.h"
#include "workbench/WorkbenchModel.h"

#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

LiveInspectorView::LiveInspectorView(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_emptyCard(new LiveSummaryCard)
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("liveInspector"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding, padding, padding, padding);
    auto *pages = new QWidget(this);
    m_stack = new QStackedLayout(pages);
    m_pages = std::make_unique<PagesOnFirstUse>(*m_stack);
    layout->addWidget(pages);

    m_stack->addWidget(m_emptyCard);
    m_pages->setFactory(summaryPage, [this] {
        auto *scroll = new QScrollArea;
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setFocusPolicy(Qt::NoFocus);
        // The card lays out its own stack; a column around it keeps the gap beside the bar.
        auto *column = new QWidget;
        auto *columnLayout = new QVBoxLayout(column);
        columnLayout->setContentsMargins(0, 0, 0, 0);
        // The factory is what sets m_summaryCard, so it stays null until the summary page is first
        // asked for.
        m_summaryCard = new LiveSummaryCard;
        columnLayout->addWidget(m_summaryCard);
        scroll->setWidget(column);
        new ScrollBarClearance(*scroll, *columnLayout);
        scroll->viewport()->setAutoFillBackground(false);
        // QScrollArea::setWidget() turns this on for the widget it takes, so it has to be switched
        // off after that call.
        column->setAutoFillBackground(false);
        m_summaryCard->setAutoFillBackground(false);
        return scroll;
    });
    m_pages->setFactory(outlinePage, [] { return new LiveOutlineFollowingView; });

    // Both sources feed one scheduler, so a change in each during the same turn leads to a single
    // refresh.
    connect(&model.live().session(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&model.insights().state(), &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Fills the first page at once; it comes last because refresh() needs the stack and the
    // factories in place.
    refreshNow();
}

LiveInspectorView::~LiveInspectorView() = default;

LiveOutlineFollowingView &LiveInspectorView::outline() const
{
    // The cast relies on the factory for outlinePage returning exactly this type.
    return *static_cast<LiveOutlineFollowingView *>(m_pages->page(outlinePage));
}

LiveSummaryCard &LiveInspectorView::summaryCard() const
{
    (void)m_pages->page(summaryPage);
    // The page was requested for its side effect: it runs the factory if needed, and without that
    // this pointer could be null.
    return *m_summaryCard;
}

void LiveInspectorView::setJump(LiveOutlineView::JumpAction jump)
{
    m_jump = std::move(jump);
    // The outline gets its jump only in refresh(), so one that is already shown needs a refresh to
    // pick up the new one.
    refreshNow();
}

QWidget *LiveInspectorView::currentView() const
{
    return m_stack->currentWidget();
}

void LiveInspectorView::refreshNow()
{
    // Asking first gives flush() a refresh to run, even when nothing has changed in the model.
    m_refresh->schedule();
    m_refresh->flush();
}

void LiveInspectorView::refresh()
{
    const WorkbenchSessionState &session = m_model.live().session();
    const WorkbenchInsightsState &insights = m_model.insights().state();
    const bool isRecording = session.isRecording.get();
    const bool isFinishing = session.isFinishingRecording.get();
    // Read before m_content is replaced: the outline view is restarted only when an outline
    // appears after there was none, not on each update of one.
    const bool hadOutline = m_content.outlineIfAny() != nullptr;
    m_content = liveInspectorContent(liveSessionPhase(session), insights.liveOutline.get(), insights.liveSummary.get());

    if (const LiveOutline *outline = m_content.outlineIfAny()) {
        LiveOutlineFollowingView &shown = this->outline();
        if (!hadOutline)
            shown.restart();
        shown.setOutline(*outline);
        // An empty action outside recording is what makes the points impossible to tap.
        shown.setOnJump(isRecording ? m_jump : LiveOutlineView::JumpAction());
        shown.setFinishing(isFinishing);
        m_pages->show(outlinePage);
    } else if (const LiveTranslationSummary *summary = m_content.summaryIfAny()) {
        summaryCard().setState(*summary, isRecording, false);
        m_pages->show(summaryPage);
    } else {
        m_emptyCard->setState(std::nullopt, isRecording, isFinishing);
        // The empty card was added to the stack directly and has no Page value, so it is shown
        // through the stack and not through m_pages.
        m_stack->setCurrentWidget(m_emptyCard);
    }
}

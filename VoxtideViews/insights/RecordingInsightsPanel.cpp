/*
 * Shows the assistant for the selected recording: a header, then a hint without a recording or a
 * tabbed body with one. Model changes schedule a refresh and user actions run one at once; refresh
 * derives the panel state from the model and sets the visibility and content of the blocks from
 * it. What the user chose or typed (tab, question, collapsed nodes, canvas request) lives in
 * m_view, so the blocks report changes and are shown the result. Generating, asking and saving a
 * note run as coroutines whose effects come back through the model or a callback. Polling for
 * insights follows the panel's visibility.
 */
#include "insights/RecordingInsightsPanel.h"

#include "foundation/RefreshScheduler.h"
#include "insights/InsightGenerateCard.h"
#include "insights/InsightLook.h"
#include "insights/InsightMarkdown.h"
#include "insights/InsightMindMapTab.h"
#include "insights/InsightTabControl.h"
#include "insights/MindMapCanvasView.h"
#include "insights/MindMapOutlineView.h"
#include "insights/RecordingAskSection.h"
#include "insights/RecordingInsightQueries.h"
#include "insights/RecordingNotesTab.h"
#include "kit/AccessibilityAnnouncement.h"
#include "kit/AIGradient.h"
#include "kit/FinishingIndicator.h"
#include "kit/LineSymbol.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "kit/WorkbenchSheet.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QHBoxLayout>
#include <QHideEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QCoroTask>

namespace {

// The panel's paddings, in points.
constexpr int headerPadding = 14;
constexpr int headerBottomWithRecording = 10;
constexpr int bodyPadding = 12;
constexpr int blockSpacing = 10;

// The assistant's sparkles, filled with the AI gradient, as large as a line of the header.
class AssistantMark final : public QWidget
{
public:
    explicit AssistantMark(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        setFont(textStyleFont(TextStyle::headline));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    // A square with the height of one line in the headline font, so a 20 pixel line gives a 20 by
    // 20 mark. The fixed size policy keeps the layout from stretching it.
    [[nodiscard]] QSize sizeHint() const override
    {
        const int side = fontMetrics().height();
        return {side, side};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF mark = LineSymbol::symbolRect(*this, 0.9);
        SymbolIcon::paint(painter, mark, u"sparkles", QBrush(aiGradient(mark)));
    }
};

// The reason why the account is restricted, or nothing when it is not; refresh hands it to the
// summary's save action.
std::optional<QString> restrictionHelp(const WorkbenchModel &model)
{
    if (const std::optional<AccountRestriction> restriction = model.account().currentAccountRestriction())
        return restriction->titleAndReason();
    return std::nullopt;
}

} // namespace

RecordingInsightsPanel::RecordingInsightsPanel(WorkbenchModel &model, QWidget *parent)
    : QWidget(parent)
    , m_model(model)
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    setObjectName(QStringLiteral("recordingInsightsPanel"));
    setAccessibleName(QStringLiteral("AI assistant"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());

    // Without a recording: a divider and the hint.
    m_hint = new QWidget;
    m_hint->setObjectName(QStringLiteral("recordingInsightsHint"));
    auto *hintLayout = new QVBoxLayout(m_hint);
    hintLayout->setContentsMargins(0, 0, 0, 0);
    hintLayout->setSpacing(0);
    hintLayout->addWidget(new InsightDivider);
    auto *hintText = new InsightText(TextStyle::caption, std::nullopt, true);
    hintText->setText(QStringLiteral("Select a completed recording to summarize it with Tovi."));
    hintText->setContentsMargins(headerPadding, headerPadding, headerPadding, headerPadding);
    hintLayout->addWidget(hintText);
    hintLayout->addStretch(1);
    layout->addWidget(m_hint, 1);

    // The hint and the body share the space under the header, and refresh shows exactly one of
    // them, depending on whether there is a recording.
    layout->addWidget(buildBody(), 1);

    // These are the parts of the model that refresh reads. Several changes close together are
    // gathered by the scheduler instead of each redrawing the panel.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &model.insights().state(), &model.recordings().state(), &model.live().session(), &model.account().state(),
             &model.notes().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Must follow the building of header, hint and body, because refresh uses their widgets
    // without checking them.
    refreshNow();
}

RecordingInsightsPanel::~RecordingInsightsPanel() = default;

QWidget *RecordingInsightsPanel::buildHeader()
{
    m_header = new QWidget;
    m_header->setObjectName(QStringLiteral("recordingInsightsHeader"));
    auto *row = new QHBoxLayout(m_header);
    row->setSpacing(8);
    row->setContentsMargins(headerPadding, headerPadding, headerPadding, headerBottomWithRecording);
    row->addWidget(new AssistantMark, 0, Qt::AlignVCenter);
    m_headerTitle = new QLabel(QStringLiteral("AI assistant"));
    m_headerTitle->setObjectName(QStringLiteral("recordingInsightsTitle"));
    m_headerTitle->setTextFormat(Qt::PlainText);
    m_headerTitle->setFont(textStyleFont(TextStyle::headline));
    row->addWidget(m_headerTitle, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto *name = new InsightText(TextStyle::caption2, QFont::DemiBold, true);
    name->setWordWrap(false);
    name->setText(QStringLiteral("Tovi"));
    name->setObjectName(QStringLiteral("recordingInsightsAssistantName"));
    m_assistantName = name;
    row->addWidget(m_assistantName, 0, Qt::AlignVCenter);
    return m_header;
}

QWidget *RecordingInsightsPanel::buildBody()
{
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("recordingInsightsBody"));
    auto *layout = new QVBoxLayout(m_body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The tab picker: 14 at the sides and 12 below it.
    m_tabSlot = new QWidget;
    m_tabSlot->setObjectName(QStringLiteral("recordingInsightsTabSlot"));
    auto *tabLayout = new QVBoxLayout(m_tabSlot);
    tabLayout->setContentsMargins(headerPadding, 0, headerPadding, 12);
    m_tabs = new InsightTabControl;
    m_tabs->setObjectName(QStringLiteral("recordingInsightsTabs"));
    m_tabs->setAccessibilityLabel(QStringLiteral("AI assistant view"));
    // A tab travels through the control as the int of its RecordingInsightTab; refresh makes the
    // values with the matching cast.
    connect(m_tabs, &InsightTabControl::chosen, this,
            [this](const QVariant &value) { chooseTab(RecordingInsightTab(value.toInt())); });
    tabLayout->addWidget(m_tabs);
    layout->addWidget(m_tabSlot);
    layout->addWidget(new InsightDivider);

    m_scroll = new QScrollArea;
    m_scroll->setObjectName(QStringLiteral("recordingInsightsScroll"));
    m_scroll->setFocusPolicy(Qt::NoFocus);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(m_scroll, 1);

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("recordingInsightsContent"));
    content->setAutoFillBackground(false);
    auto *blocks = new QVBoxLayout(content);
    blocks->setContentsMargins(bodyPadding, bodyPadding, bodyPadding, bodyPadding);
    blocks->setSpacing(blockSpacing);

    // The chapters and their divider, in the Summary tab while there are chapters.
    m_chaptersBlock = new QWidget;
    auto *chaptersLayout = new QVBoxLayout(m_chaptersBlock);
    chaptersLayout->setContentsMargins(0, 0, 0, 0);
    chaptersLayout->setSpacing(blockSpacing);
    m_chapters = new RecordingChaptersSection(m_model);
    chaptersLayout->addWidget(m_chapters);
    m_chaptersDivider = new InsightDivider;
    chaptersLayout->addWidget(m_chaptersDivider);
    m_chaptersBlock->setVisible(false);
    blocks->addWidget(m_chaptersBlock);
    // The section refreshes on its own scheduler, which may run after the panel's. This signal
    // brings the panel round again, so that the block around the chapters follows hasChapters.
    connect(m_chapters, &RecordingChaptersSection::hasChaptersChanged, m_refresh, &RefreshScheduler::schedule);

    // The saved outline and its divider, or the indicator while it is fetched.
    m_outlineBlock = new QWidget;
    m_outlineBlock->setObjectName(QStringLiteral("recordingInsightsOutline"));
    m_outlineLayout = new QVBoxLayout(m_outlineBlock);
    m_outlineLayout->setContentsMargins(0, 0, 0, 0);
    m_outlineLayout->setSpacing(blockSpacing);
    // The divider is the layout's first item; setOutlineView inserts the outline at index 0, which
    // puts it above.
    m_outlineLayout->addWidget(new InsightDivider);
    m_outlineBlock->setVisible(false);
    blocks->addWidget(m_outlineBlock);
    m_outlineLoading = new FinishingIndicator(QStringLiteral("Loading the outline…"));
    m_outlineLoading->setObjectName(QStringLiteral("recordingInsightsOutlineLoading"));
    m_outlineLoading->setFont(textStyleFont(TextStyle::caption));
    m_outlineLoading->setVisible(false);
    blocks->addWidget(m_outlineLoading, 0, Qt::AlignLeading);

    m_loading = new FinishingIndicator(QStringLiteral("Loading saved insights…"));
    m_loading->setObjectName(QStringLiteral("recordingInsightsLoading"));
    m_loading->setFont(textStyleFont(TextStyle::caption));
    blocks->addWidget(m_loading, 0, Qt::AlignLeading);

    m_summary = new InsightSummaryView;
    m_summary->setReferenceJump([this](const RecordingInsightReference &reference) { jumpToReference(reference); });
    connect(m_summary, &InsightSummaryView::saveAsNoteRequested, this, &RecordingInsightsPanel::saveSummaryAsNote);
    blocks->addWidget(m_summary);

    m_notes = new RecordingNotesTab;
    connect(m_notes, &RecordingNotesTab::jumpRequested, this, [this](qint64 momentMs) {
        // A note marks a moment, not a caption: the jump finds the caption there.
        jumpToReference(RecordingInsightReference{QString(), momentMs});
    });
    blocks->addWidget(m_notes);

    m_askDivider = new InsightDivider;
    blocks->addWidget(m_askDivider);
    m_ask = new RecordingAskSection;
    m_ask->setJump([this](const RecordingInsightReference &reference) { jumpToReference(reference); });
    // The typed text goes to m_view and comes back through setQuestion. The field already holds
    // it, so the cursor stays, and the send button follows at once: it is enabled by the first
    // visible character and disabled when that is deleted.
    connect(m_ask, &RecordingAskSection::questionEdited, this, [this](const QString &question) {
        m_view.question = question;
        refreshNow();
    });
    connect(m_ask, &RecordingAskSection::sendRequested, this, &RecordingInsightsPanel::sendQuestion);
    blocks->addWidget(m_ask);

    // The held result is looked up when the text is asked for, so it matches the recording shown
    // then. With no result the text is empty.
    m_mindMap = new InsightMindMapTab([this] {
        const RecordingInsightResult *result = heldResult();
        return result ? mindMapMarkdown(*result, 1) : QString();
    });
    m_mindMap->outline().setJump([this](const RecordingInsightReference &reference) { jumpToReference(reference); });
    // The outline and the canvas both report to setCollapsed, so a branch closed in one is closed
    // in the other.
    connect(&m_mindMap->outline(), &MindMapOutlineView::collapseChanged, this, &RecordingInsightsPanel::setCollapsed);
    connect(m_mindMap, &InsightMindMapTab::openCanvasRequested, this, &RecordingInsightsPanel::openCanvas);
    blocks->addWidget(m_mindMap);

    m_card = new InsightGenerateCard;
    connect(m_card, &InsightGenerateCard::generateRequested, this, &RecordingInsightsPanel::generate);
    connect(m_card, &InsightGenerateCard::signInRequested, this, &RecordingInsightsPanel::signIn);
    blocks->addWidget(m_card);

    m_errorLine = new QWidget;
    m_errorLine->setObjectName(QStringLiteral("recordingInsightsError"));
    auto *errorRow = new QHBoxLayout(m_errorLine);
    errorRow->setContentsMargins(0, 0, 0, 0);
    errorRow->setSpacing(4);
    auto *triangle = new LineSymbol;
    triangle->setFont(textStyleFont(TextStyle::caption));
    triangle->setSymbol(QStringLiteral("exclamationmark.triangle"), 0.85);
    triangle->setColor(WorkbenchStyle::warning());
    errorRow->addWidget(triangle, 0, Qt::AlignTop);
    m_errorText = new InsightText(TextStyle::caption);
    m_errorText->setObjectName(QStringLiteral("recordingInsightsErrorText"));
    setTextColor(m_errorText, ViewEnvironment::color(WorkbenchStyle::warning()));
    errorRow->addWidget(m_errorText, 1);
    m_errorLine->setVisible(false);
    blocks->addWidget(m_errorLine);
    // Takes up the space left over, so that short content stays at the top.
    blocks->addStretch(1);

    m_scroll->setWidget(content);
    return m_body;
}

// Takes the recording to show and its live outline, which may change while the recording stays the
// same. No recording turns the panel to its hint.
void RecordingInsightsPanel::setRecording(std::optional<QString> recordingID, std::optional<LiveOutline> outline)
{
    const bool changed = recordingID != m_recordingID;
    m_recordingID = std::move(recordingID);
    m_outline = std::move(outline);
    if (changed) {
        // Another recording starts at the top; a new outline for the same one leaves the scroll
        // position alone. The chapters are switched before refreshNow below, because refresh asks
        // them whether they have anything to show.
        m_scroll->verticalScrollBar()->setValue(0);
        m_chapters->setRecordingID(m_recordingID);
    }
    refreshNow();
    // A panel already on screen keeps the new recording's polling alive as well.
    if (changed && m_recordingID && isVisible())
        m_model.insights().resumeInsightPollingIfNeeded(*m_recordingID);
}

// Takes over `view` and deletes the one held before, so `view` must not be the widget already
// held. Null removes the outline. `present` fills the view from the outline and the recording ID,
// and refresh calls it while the outline is due to be shown.
void RecordingInsightsPanel::setOutlineView(QWidget *view, OutlinePresenter present)
{
    delete m_outlineView;
    m_outlineView = view;
    m_presentOutline = std::move(present);
    if (m_outlineView)
        m_outlineLayout->insertWidget(0, m_outlineView);
    refreshNow();
}

void RecordingInsightsPanel::refreshNow()
{
    m_refresh->schedule();
    m_refresh->flush();
}

void RecordingInsightsPanel::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a minimised window being restored.
    // hideEvent lets the polling go on in that case, so there is nothing to resume.
    if (!event->spontaneous() && m_recordingID)
        m_model.insights().resumeInsightPollingIfNeeded(*m_recordingID);
}

void RecordingInsightsPanel::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window keeps its panel; one taken off the screen stops the polling.
    if (!event->spontaneous())
        m_model.insights().stopInsightPolling();
}

void RecordingInsightsPanel::refresh()
{
    const bool hasRecording = m_recordingID.has_value();
    m_hint->setVisible(!hasRecording);
    m_body->setVisible(hasRecording);
    if (auto *row = qobject_cast<QHBoxLayout *>(m_header->layout()))
        row->setContentsMargins(headerPadding, headerPadding, headerPadding,
                                hasRecording ? headerBottomWithRecording : headerPadding);
    // Without a recording the body is hidden and its widgets keep their old content. The
    // assistant's name then depends on whether the job held by the model is completed, and the
    // panel state goes back to its defaults.
    if (!hasRecording) {
        const WorkbenchInsightsState &insights = m_model.insights().state();
        const std::optional<RemoteRecordingInsightJob> &job = insights.recordingInsight.get();
        m_assistantName->setVisible(job && job->status == RemoteRecordingInsightJob::Status::completed);
        m_state = RecordingInsightsPanelState();
        return;
    }

    const QString &id = *m_recordingID;
    // Works out the body, the card's row, the error and the other flags in one place; the rest of
    // refresh applies them to the widgets.
    m_state = recordingInsightsPanelState(m_model.insights().state(), id, m_outline.has_value(),
                                          m_model.recordings().canUseRecordingAI(id));
    m_assistantName->setVisible(m_state.showsAssistantName);

    const RecordingInsightTab tab = shownTab();
    // Offered afresh on each refresh, because setIncludesNotesTab can add or remove a tab.
    QList<InsightTabControl::Tab> tabs;
    for (const RecordingInsightTab offered : offeredInsightTabs(m_includesNotesTab))
        tabs.append({int(offered), recordingInsightTabTitle(offered)});
    m_tabs->setTabs(tabs);
    m_tabs->setSelection(int(tab));

    const bool inSummary = tab == RecordingInsightTab::summary;
    m_chaptersBlock->setVisible(inSummary && m_chapters->hasChapters());
    // Needs both an outline from setRecording and a view from setOutlineView. The presenter runs
    // before the block is made visible, so the view is filled by the time it appears.
    const bool showsOutline = inSummary && m_outline && m_outlineView;
    if (showsOutline && m_presentOutline)
        m_presentOutline(*m_outline, id);
    m_outlineBlock->setVisible(showsOutline);
    m_outlineLoading->setVisible(inSummary && m_state.showsOutlineLoading);

    using Body = RecordingInsightsPanelState::Body;
    const bool ready = m_state.body == Body::ready;
    // Worked out once and passed to the summary, the answers, the notes and the mind map, so that
    // their references agree on whether they can be played.
    const bool canPlay = RecordingChaptersSection::canPlayRecording(m_model, id);
    m_loading->setVisible(m_state.body == Body::loading);
    m_summary->setVisible(ready && inSummary);
    const bool inNotes = tab == RecordingInsightTab::notes;
    // The questions have one home: the Notes tab when it is offered, otherwise the Summary tab.
    // They need a ready result and do not appear under the mind map.
    const bool asks = ready && (inNotes || (inSummary && !m_includesNotesTab));
    m_notes->setVisible(ready && inNotes);
    m_askDivider->setVisible(asks);
    m_ask->setVisible(asks);
    m_mindMap->setVisible(ready && tab == RecordingInsightTab::mindMap);
    m_card->setVisible(m_state.body == Body::generate);
    const WorkbenchInsightsState &insights = m_model.insights().state();
    if (ready) {
        const std::optional<RemoteRecordingInsightJob> &job = insights.recordingInsight.get();
        // The job and its result are read without a check, which relies on
        // recordingInsightsPanelState giving Body::ready only while a job with a result is held.
        m_summary->setResult(*job->result, canPlay);
        m_summary->setUpdating(m_state.isUpdating);
        m_summary->setSaveRestriction(restrictionHelp(m_model));
        m_ask->setTurns(insights.recordingAiMessages.get(), canPlay);
        m_ask->setQuestion(m_view.question, m_view.isAsking);
        if (inNotes)
            m_notes->setNotes(m_model.recordings().recordingNotes(id), canPlay);
        // Runs whichever tab is shown, so the outline already holds the current map when the user
        // turns to it.
        refreshMindMap(&*job->result, canPlay);
    }
    if (m_state.body == Body::generate)
        m_card->setRow(m_state.cardRow, m_state.cardOffersSignIn);
    // Called whatever the body is, because an open canvas must also learn that its result has
    // gone.
    refreshCanvas();

    m_errorLine->setVisible(m_state.error.has_value());
    m_errorText->setText(m_state.error.value_or(QString()));
    // Comes last, because it reads the title from the summary and the headline from the card, both
    // of which are set above.
    announceChanges();
}

void RecordingInsightsPanel::announceChanges()
{
    using Body = RecordingInsightsPanelState::Body;
    // A load says nothing new: an opened recording's insights load again as the window's
    // listings come round, and the body says after the load what it said before.
    if (!m_recordingID || m_state.body == Body::loading)
        return;
    // Another recording starts with nothing announced. Its error is then spoken even if the
    // previous recording showed the same words.
    if (m_announcedRecordingID != m_recordingID) {
        m_announcedRecordingID = m_recordingID;
        m_announcedBody.clear();
        m_announcedError.reset();
    }
    const QString body = m_state.body == Body::ready ? m_summary->result().title : m_card->headline();
    // Told only of what changes while the panel can be seen; what it shows on coming up is
    // read as the user moves through it.
    const bool visible = isVisible();
    if (body != m_announcedBody) {
        // Remembered even when nothing is spoken, so a title that arrived while the panel was
        // hidden is not announced by the first refresh after it is shown.
        m_announcedBody = body;
        if (visible && !body.isEmpty())
            announceForAccessibility(this, body);
    }
    if (m_state.error != m_announcedError) {
        // An error that clears is remembered silently. If the same error comes back after that, it
        // differs from the empty value and is announced again.
        m_announcedError = m_state.error;
        if (visible && m_state.error)
            announceForAccessibility(this, *m_state.error);
    }
}

void RecordingInsightsPanel::generate()
{
    if (!m_recordingID)
        return;
    const QString id = *m_recordingID;
    // A QCoro task runs at once up to its first suspension, so what the model changes before that
    // is already there for refreshNow below.
    QCoro::Task<void> generating = m_model.insights().generateRecordingInsights(id, m_model.insights().insightLanguage(id));
    // The task is tied to the model, not to the panel, and its end needs no work here: the outcome
    // reaches the panel as a change of the insights state.
    QCoro::connect(std::move(generating), &m_model, [] {});
    // The card turns to its pending row with the press, not a turn later.
    refreshNow();
}

void RecordingInsightsPanel::signIn()
{
    // A handler that was set takes the place of the window's own sign-in. Without one, nothing
    // happens unless the panel sits in a WorkbenchWindow.
    if (m_signIn) {
        m_signIn();
        return;
    }
    if (auto *window = qobject_cast<WorkbenchWindow *>(this->window()))
        window->presentSignIn(SignInReason::account);
}

void RecordingInsightsPanel::saveSummaryAsNote()
{
    if (!m_recordingID)
        return;
    // The note the model makes becomes its selected one; the window then opens its page.
    const std::optional<QString> previous = m_model.notes().state().selectedNoteID.get();
    // The window is noted at the press, so the page opens there even if the panel has moved by the
    // time the note is saved. Both pointers turn null if their object goes first.
    QPointer<QWidget> window = this->window();
    QPointer<WorkbenchModel> model = &m_model;
    QCoro::Task<void> saving = m_model.notes().saveSummaryAsNote(*m_recordingID);
    QCoro::connect(std::move(saving), this, [window, model, previous] {
        if (!model)
            return;
        // The selection tells whether a note was made. If it was "a" before and still is, or is
        // now empty, nothing opens; if it has become "b", the page of "b" is pushed.
        const std::optional<QString> selected = model->notes().state().selectedNoteID.get();
        if (!selected || selected == previous)
            return;
        if (auto *workbench = qobject_cast<WorkbenchWindow *>(window.data()))
            workbench->navigation().push(WorkbenchDetail::note(*selected));
    });
}

// The common end of the jumps from the summary, answers, notes and outline. The canvas calls
// m_referenceJump itself, since it belongs to the recording it was opened for.
void RecordingInsightsPanel::jumpToReference(const RecordingInsightReference &reference)
{
    if (m_recordingID && m_referenceJump)
        m_referenceJump(*m_recordingID, reference);
}

void RecordingInsightsPanel::setIncludesNotesTab(bool includes)
{
    if (includes == m_includesNotesTab)
        return;
    m_includesNotesTab = includes;
    refreshNow();
}

void RecordingInsightsPanel::chooseTab(RecordingInsightTab tab)
{
    m_view.chosenTab = tab;
    refreshNow();
}

// The result of the panel's recording, or null. Callers use the pointer at once and ask again
// later, because the result may change with the model's state.
const RecordingInsightResult *RecordingInsightsPanel::heldResult() const
{
    if (!m_recordingID)
        return nullptr;
    const WorkbenchInsightsState &insights = m_model.insights().state();
    const std::optional<RemoteRecordingInsightJob> &job = insights.recordingInsight.get();
    // The model holds one job at a time, which may belong to another recording, so its ID must
    // match before the result counts.
    if (insights.insightRecordingID.get() != m_recordingID || !job || !job->result)
        return nullptr;
    return &*job->result;
}

// Called from refresh with a recording set and a result that is not null; neither is checked here.
void RecordingInsightsPanel::refreshMindMap(const RecordingInsightResult *result, bool canPlay)
{
    const RecordingMindMap map(result->mindMap.nodes);
    MindMapOutlineView &outline = m_mindMap->outline();
    outline.setCanPlay(canPlay);
    outline.setMap(map, m_view.collapsedNodes(*m_recordingID, map));
}

void RecordingInsightsPanel::setCollapsed(const QSet<QString> &collapsed)
{
    if (!m_recordingID)
        return;
    // Kept under the recording's ID, so each recording has its own closed nodes. The refresh then
    // shows the new set in both the outline and an open canvas.
    m_view.setCollapsedNodes(*m_recordingID, collapsed);
    refreshNow();
}

void RecordingInsightsPanel::sendQuestion()
{
    if (!m_recordingID)
        return;
    // Return in the field reaches this even when the send button is disabled, so the check belongs
    // here: no question to send ends the call before the model is asked.
    const std::optional<QString> sent = m_view.takeQuestionForSending();
    if (!sent)
        return;
    // Shows the field and the spinner as m_view now has them before the request starts, instead of
    // waiting for the answer.
    refreshNow();
    QPointer<RecordingInsightsPanel> panel = this;
    QCoro::Task<bool> asking = m_model.insights().askRecordingQuestion(*m_recordingID, *sent);
    // The question goes along because the field may hold other text by the time the answer comes;
    // finishAsking gets both the text that was sent and whether it was answered.
    QCoro::connect(std::move(asking), this, [panel, question = *sent](bool answered) {
        if (!panel)
            return;
        panel->m_view.finishAsking(question, answered);
        panel->refreshNow();
    });
}

void RecordingInsightsPanel::openCanvas()
{
    // One canvas at a time. The sheet pointer is cleared when the sheet is destroyed, so one that
    // is closed but not yet deleted still counts as open.
    if (!m_recordingID || m_canvasSheet)
        return;
    m_view.mindMapCanvasRecordingID = m_recordingID;
    WorkbenchSheet::Layout sheetLayout;
    sheetLayout.margin = 0;
    sheetLayout.spacing = 0;
    sheetLayout.minimumWidth = 720;
    sheetLayout.alignment = Qt::Alignment();
    auto *sheet = new WorkbenchSheet(window(), sheetLayout);
    sheet->setObjectName(QStringLiteral("mindMapCanvasSheet"));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    // Read once, on opening. refreshCanvas later passes a new map but no new title.
    const QString title = heldResult() ? heldResult()->title : QString();
    m_canvas = new MindMapCanvasView(title, [this] {
        const RecordingInsightResult *result = heldResult();
        return result ? mindMapMarkdown(*result, 1) : QString();
    });
    connect(m_canvas, &MindMapCanvasView::collapseChanged, this, &RecordingInsightsPanel::setCollapsed);
    connect(m_canvas, &MindMapCanvasView::closeRequested, this, &RecordingInsightsPanel::closeCanvas);
    connect(m_canvas, &MindMapCanvasView::jumpRequested, this, [this](const RecordingInsightReference &reference) {
        // The sheet goes first, so that the jump lands on the window.
        const std::optional<QString> recordingID = m_view.mindMapCanvasRecordingID;
        // The ID is copied first because closeCanvas resets it. It is the canvas's own recording,
        // which need not be the one the panel shows by now.
        closeCanvas();
        if (recordingID && m_referenceJump)
            m_referenceJump(*recordingID, reference);
    });
    sheet->addContent(m_canvas);

    m_canvasUnavailable = new QWidget;
    m_canvasUnavailable->setObjectName(QStringLiteral("mindMapCanvasUnavailable"));
    auto *column = new QVBoxLayout(m_canvasUnavailable);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(12);
    auto *gone = new InsightText(TextStyle::callout);
    gone->setText(QStringLiteral("This mind map is no longer available."));
    column->addWidget(gone, 0, Qt::AlignHCenter);
    auto *close = new WorkbenchButton(WorkbenchButton::Style::secondary, QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("mindMapCanvasClose"));
    connect(close, &QAbstractButton::clicked, this, &RecordingInsightsPanel::closeCanvas);
    column->addWidget(close, 0, Qt::AlignHCenter);
    m_canvasUnavailable->setVisible(false);
    sheet->addContent(m_canvasUnavailable);

    // The window's dismissal (Escape, its close button) ends the request as "Done" does.
    connect(sheet, &QDialog::finished, this, [this] { m_view.mindMapCanvasRecordingID.reset(); });
    // The sheet deletes itself on closing, however it was closed, so these three pointers are
    // cleared together here and a later openCanvas can build a new one.
    connect(sheet, &QObject::destroyed, this, [this] {
        m_canvasSheet = nullptr;
        m_canvas = nullptr;
        m_canvasUnavailable = nullptr;
    });
    // Set before refreshCanvas, which does nothing without a sheet, so that the map is in place
    // when the sheet opens.
    m_canvasSheet = sheet;
    refreshCanvas();
    sheet->resize(1040, 700);
    sheet->open();
}

void RecordingInsightsPanel::closeCanvas()
{
    // Ends the request before closing, so that a refresh during the close leaves the canvas alone.
    // Without an open sheet this just clears the request.
    m_view.mindMapCanvasRecordingID.reset();
    if (m_canvasSheet)
        m_canvasSheet->close();
}

void RecordingInsightsPanel::refreshCanvas()
{
    // Between the sheet's closing and its deletion the pointers are still set but the request is
    // gone, so the recording ID is tested as well.
    if (!m_canvasSheet || !m_canvas || !m_view.mindMapCanvasRecordingID)
        return;
    const QString &id = *m_view.mindMapCanvasRecordingID;
    // The canvas stays with the recording it was opened for. Opened for "a" while the panel moves
    // on to "b", it shows the unavailable text; when the panel returns to "a" and its result is
    // held, the map comes back.
    const RecordingInsightResult *result = m_recordingID == id ? heldResult() : nullptr;
    m_canvas->setVisible(result != nullptr);
    m_canvasUnavailable->setVisible(result == nullptr);
    if (!result)
        return;
    const RecordingMindMap map(result->mindMap.nodes);
    // Uses the same collapsed nodes from m_view as the outline in the tab, so the two agree.
    m_canvas->setMap(map, m_view.collapsedNodes(id, map), RecordingChaptersSection::canPlayRecording(m_model, id));
}

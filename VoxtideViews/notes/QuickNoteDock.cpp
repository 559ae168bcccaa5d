/*
 * Splits its area between a stage and the quick-note panel of one recording, and keeps both in
 * step with shared state. Changes in the notes, the account, the drafts or the two stored settings
 * schedule a refresh, which hands the panel one complete State and lays out the children. What the
 * user does travels the other way: panel and handle only emit signals, and the dock writes them to
 * QuickNoteDrafts or the preferences. The height comes from quickNoteHeights, except while a
 * collapse animates. setRecording must name a recording before edits, opening or the keyed task
 * have any effect.
 */
#include "notes/QuickNoteDock.h"

#include "app/AppSession.h"
#include "foundation/RefreshScheduler.h"
#include "kit/ShellAnimation.h"
#include "kit/ViewEnvironment.h"
#include "notes/QuickNotePanel.h"
#include "notes/RichNoteEditor.h"
#include "settings/AppPreferences.h"
#include "shell/WorkbenchWindow.h"
#include "workbench/QuickNoteDrafts.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QEvent>
#include <QVariantAnimation>

#include <cmath>

QuickNoteDock::QuickNoteDock(WorkbenchWindow &window, QWidget *stage, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_stage(stage)
    , m_panel(new QuickNotePanel(this))
    , m_handle(new QuickNoteResizeHandle(this))
    , m_refresh(new RefreshScheduler(this, [this] { refresh(); }))
{
    m_stage->setParent(this);
    m_panel->hide();
    m_handle->hide();

    QuickNoteDrafts &drafts = m_window.quickNoteDrafts();
    // The recording is read when the edit arrives, so one connection serves every recording the
    // dock is given; an edit without a recording is dropped.
    connect(m_panel, &QuickNotePanel::documentEdited, this, [this](const RichTextDocument &document) {
        if (m_recordingID)
            m_window.quickNoteDrafts().setDocument(document, *m_recordingID, m_isLive);
    });
    connect(m_panel, &QuickNotePanel::selectionEdited, &drafts, &QuickNoteDrafts::setSelection);
    connect(m_panel, &QuickNotePanel::collapseRequested, this, &QuickNoteDock::setCollapsed);
    // A QCoro task starts at once and runs on after its handle is dropped, so nothing has to hold
    // the result.
    connect(m_panel, &QuickNotePanel::openRequested, this, [this] { (void)openQuickNote(); });
    connect(m_handle, &QuickNoteResizeHandle::resizeRequested, this, &QuickNoteDock::resizePanel);

    WorkbenchModel &model = m_window.model();
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{&model.notes().state(), &model.account().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&drafts, &QuickNoteDrafts::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&m_window.session().preferences(), &AppPreferences::changed, this, [this](const QString &key) {
        if (key == PreferenceKey::quickNoteCollapsed || key == PreferenceKey::quickNoteHeight)
            m_refresh->schedule();
    });
    refresh();
}

QuickNoteDock::~QuickNoteDock() = default;

void QuickNoteDock::setRecording(std::optional<QString> recordingID, bool isLive)
{
    if (m_recordingID == recordingID && m_isLive == isLive)
        return;
    m_recordingID = std::move(recordingID);
    m_isLive = isLive;
    // Forgets the last run, so the refresh below applies pending drafts for the new recording's
    // quick note.
    m_taskKey.reset();
    // Comes before the refresh, so the new document is never shown with the previous recording's
    // stamps and links.
    installEditorCallbacks();
    refresh();
}

void QuickNoteDock::addStageOverlay(QWidget *overlay)
{
    // Qt hides a widget when it is given a parent, so one already in the dock is left alone.
    if (overlay->parentWidget() != this)
        overlay->setParent(this);
    m_overlays.emplace_back(overlay);
    layoutChildren();
}

QuickNoteHeights QuickNoteDock::heights() const
{
    if (!m_recordingID)
        return {0, double(height())};
    const AppPreferences &preferences = m_window.session().preferences();
    QuickNoteHeights rule = quickNoteHeights(preferences.quickNoteCollapsed(), preferences.quickNoteHeight(), height());
    // A running collapse overrides the rule's split but still fits the dock: at height 600 an
    // animated 250 leaves the stage 350; if the dock shrinks to 200, the panel gets 200 and the
    // stage 0.
    if (m_animatedPanelHeight) {
        const double available = std::max(double(height()), 0.0);
        rule.panel = std::min(*m_animatedPanelHeight, available);
        rule.stage = std::max(available - rule.panel, 0.0);
    }
    return rule;
}

void QuickNoteDock::refreshNow()
{
    // Scheduling first gives the flush something to run even when no change signal has arrived.
    m_refresh->schedule();
    m_refresh->flush();
}

// The callbacks hold copies of the recording's id and live flag, so they must be installed again
// whenever either changes; setRecording does this.
void QuickNoteDock::installEditorCallbacks()
{
    if (!m_recordingID) {
        m_panel->setParagraphStamp({});
        m_panel->setLinkHandling(std::nullopt);
        return;
    }
    const QString recordingID = *m_recordingID;
    const bool isLive = m_isLive;
    QuickNoteDrafts *drafts = &m_window.quickNoteDrafts();
    // Stamps are for the running recording; a recording's page gets none.
    if (isLive)
        m_panel->setParagraphStamp([drafts, recordingID] { return drafts->stamp(recordingID); });
    else
        m_panel->setParagraphStamp({});
    m_panel->setLinkHandling(RichNoteLinkHandling{
        [drafts, recordingID, isLive](const QUrl &link) { return drafts->followLink(link, recordingID, isLive); },
        [drafts](const QUrl &link) { return drafts->linkName(link); },
    });
}

void QuickNoteDock::refresh()
{
    const bool docked = m_recordingID.has_value();
    m_panel->setVisible(docked);
    if (!docked) {
        m_handle->hide();
        layoutChildren();
        return;
    }
    const QString &recordingID = *m_recordingID;
    QuickNoteDrafts &drafts = m_window.quickNoteDrafts();
    const AppPreferences &preferences = m_window.session().preferences();
    const std::optional<Note> quick = drafts.quickNoteOf(recordingID);
    // Taken from the rule rather than heights(), so the editor and handle get the final height at
    // once while an animation moves only the geometry.
    const QuickNoteHeights rule = quickNoteHeights(preferences.quickNoteCollapsed(), preferences.quickNoteHeight(), height());

    QuickNotePanel::State state;
    state.title = quick ? std::optional(quick->title) : std::nullopt;
    state.isCollapsed = preferences.quickNoteCollapsed();
    state.document = drafts.document(recordingID);
    state.selection = drafts.selection();
    state.editorHeight = int(rule.panel) - QuickNotePanel::headerHeight;
    state.canOpen = quick.has_value();
    // A restriction on new notes matters only while there is none to edit; an existing quick note
    // keeps the ordinary placeholder.
    if (!quick)
        state.newNoteRestriction = m_window.model().account().state().accountRestrictions.get().current();
    m_panel->setState(state);
    m_handle->setVisible(!state.isCollapsed);
    m_handle->setPanelHeight(rule.panel);
    layoutChildren();

    const std::optional<QString> key = quick ? std::optional(quick->id) : std::nullopt;
    // A hidden dock leaves the task alone; showEvent clears the key and schedules the refresh that
    // catches up.
    if (m_taskKey != key && isVisible())
        runQuickNoteTask();
}

void QuickNoteDock::runQuickNoteTask()
{
    if (!m_recordingID)
        return;
    QuickNoteDrafts &drafts = m_window.quickNoteDrafts();
    const std::optional<Note> quick = drafts.quickNoteOf(*m_recordingID);
    // Recorded before the draft is applied, so a refresh that this sets off finds the key matching
    // and does not start the task again.
    m_taskKey = quick ? std::optional(quick->id) : std::nullopt;
    if (quick)
        (void)drafts.applyPending(*quick, *m_recordingID);
}

void QuickNoteDock::layoutChildren()
{
    const QuickNoteHeights shown = heights();
    // Rounded once, with the panel taking the remainder, so no gap or overlap appears: in a dock
    // of 601, a stage of 350.5 becomes 351 and the panel 250.
    const int stageHeight = int(std::lround(shown.stage));
    const QRect stageRect(0, 0, width(), stageHeight);
    m_stage->setGeometry(stageRect);
    for (const QPointer<QWidget> &overlay : m_overlays) {
        if (overlay)
            overlay->setGeometry(stageRect);
    }
    if (!m_recordingID)
        return;
    m_panel->setGeometry(0, stageHeight, width(), std::max(height() - stageHeight, 0));
    m_handle->setGeometry(0, stageHeight - QuickNoteResizeHandle::stripHeight / 2, width(),
                          QuickNoteResizeHandle::stripHeight);
    // The strip straddles the border between stage and panel, and overlays added later stack above
    // it; without raising, they would take its mouse events.
    m_handle->raise();
}

void QuickNoteDock::setCollapsed(bool collapsed)
{
    AppPreferences &preferences = m_window.session().preferences();
    // Read before the setting changes and the old animation goes, so reversing a collapse halfway
    // continues from the height on screen.
    const double from = heights().panel;
    preferences.setQuickNoteCollapsed(collapsed);
    const double to = quickNoteHeights(collapsed, preferences.quickNoteHeight(), height()).panel;
    if (m_collapseAnimation)
        m_collapseAnimation->stop();
    delete m_collapseAnimation;
    // Stopping an animation early does not emit finished, so the override is cleared by hand here.
    m_animatedPanelHeight.reset();
    if (!isVisible() || from == to) {
        refreshNow();
        return;
    }
    auto *animation = new QVariantAnimation(this);
    ShellAnimation::forReduceMotion(ViewEnvironment::of(this).reduceMotion()).applyTo(*animation);
    animation->setStartValue(from);
    animation->setEndValue(to);
    // Set before the refresh at the end, which would otherwise lay the panel out at its final
    // height for a moment.
    m_animatedPanelHeight = from;
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_animatedPanelHeight = value.toDouble();
        layoutChildren();
    });
    // Dropping the override returns the layout to the rule, so later resizes count again.
    connect(animation, &QVariantAnimation::finished, this, [this] {
        m_animatedPanelHeight.reset();
        layoutChildren();
    });
    m_collapseAnimation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    refreshNow();
}

void QuickNoteDock::resizePanel(double requested)
{
    // Only the stored height changes here; the immediate refresh then moves the panel, so it keeps
    // up with the pointer during a drag.
    m_window.session().preferences().setQuickNoteHeight(resizedQuickNoteHeight(requested, height()));
    refreshNow();
}

QCoro::Task<void> QuickNoteDock::openQuickNote()
{
    if (!m_recordingID)
        co_return;
    // The dock may be destroyed while the opening is awaited, so it is checked before any member
    // is touched again. The note is a local copy and stays usable after the wait.
    QPointer self(this);
    QuickNoteDrafts &drafts = m_window.quickNoteDrafts();
    const std::optional<Note> quick = drafts.quickNoteOf(*m_recordingID);
    if (!quick)
        co_return;
    QCoro::Task<bool> opening = drafts.open(*quick, *m_recordingID);
    const bool selected = co_await std::move(opening);
    if (!self || !selected)
        co_return;
    // The focus request is in place before the note's page is pushed.
    m_window.setNoteEditorFocusID(quick->id);
    m_window.navigation().push(WorkbenchDetail::note(quick->id));
}

bool QuickNoteDock::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        m_refresh->schedule();
    return QWidget::event(event);
}

void QuickNoteDock::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Refreshed directly, not scheduled, because the split depends on the dock's height and the
    // children should move in the same pass.
    refresh();
}

void QuickNoteDock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Showing the panel runs its task again.
    m_taskKey.reset();
    m_refresh->schedule();
}

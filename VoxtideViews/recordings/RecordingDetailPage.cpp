/*
 * The page turns the recording named by the window's navigation path into a title, caption rows,
 * stage state and find matches. Model, preference, navigation and window changes lead to a
 * scheduled refresh(), which looks the recording up again by its id and hands the result to each
 * part in a fixed order. Rows come first, because find searches them, and the work of coming on
 * screen comes last. What was last handed over is remembered, so a refresh that changes nothing
 * costs little. User actions go the other way, from the stage and the title menu to the window and
 * the model.
 */
#include "recordings/RecordingDetailPage.h"

#include "notes/QuickNoteDock.h"

#include "app/AppSession.h"
#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageView.h"
#include "captions/CaptionStyle.h"
#include "kit/AccessibleMenu.h"
#include "kit/AccessibleText.h"
#include "kit/MenuPalette.h"
#include "kit/ViewEnvironment.h"
#include "notes/QuickNoteDock.h"
#include "recordings/PlaybackController.h"
#include "recordings/RecordingDetailStage.h"
#include "recordings/RecordingRenameSheet.h"
#include "recordings/RecordingTitleButton.h"
#include "recordings/RecordingTitles.h"
#include "settings/AppPreferences.h"
#include "shell/WorkbenchWindow.h"
#include "style/WorkbenchStyle.h"
#include "workbench/WorkbenchModel.h"
#include "workbench/WorkbenchNavigator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QMenu>
#include <QPainter>
#include <QSet>
#include <QShowEvent>
#include <QVBoxLayout>

#include <QCoroTask>

#include <vector>

namespace {

constexpr int titleRowHorizontalMargin = 10;
constexpr int titleRowTopMargin = 6;

// The recording the window's path shows on top; none when its last detail is not one.
std::optional<QString> recordingOnTop(const WorkbenchNavigation &navigation)
{
    // The empty path is ruled out first, since last() needs at least one element.
    if (navigation.path.isEmpty() || navigation.path.last().kind != WorkbenchDetail::Kind::recording)
        return std::nullopt;
    return navigation.path.last().id;
}

} // namespace

// The stage is made before the dock, which takes it as an argument. The scheduler is made by its
// member initialiser, so it exists before the body connects anything to it. The model's rows, the
// window and its session are used by reference throughout, so the window must outlive the page.
RecordingDetailPage::RecordingDetailPage(WorkbenchWindow &window, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_titleButton(new RecordingTitleButton(this))
    , m_titleMenu(new QMenu(this))
    , m_renameAction(new QAction(QStringLiteral("Rename…"), this))
    , m_stage(new RecordingDetailStage(window.model().playback(), this))
    , m_dock(new QuickNoteDock(window, m_stage, this))
    , m_stageColumn(new QVBoxLayout)
    , m_now([] { return QDateTime::currentDateTime(); })
    , m_openDetail([&window](const Recording &recording) { window.model().recordings().openRecordingDetail(recording); })
{
    // Read beside the title button, under the page.
    readMenuUnder(*m_titleMenu, *this);
    followMenuAppearance(*m_titleMenu, *this);
    // Qt does not clear the background of a widget with this attribute, so paintEvent() has to
    // fill the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("Recording"));
    setAccessibleName(windowTitle());
    // Menus hide their actions' tool tips unless told otherwise, and refreshTitle() puts the
    // reason a rename is blocked there.
    m_titleMenu->setToolTipsVisible(true);
    m_titleMenu->addAction(m_renameAction);
    m_titleButton->setAccessibleDescription(QStringLiteral("Title menu"));

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(titleRowHorizontalMargin, titleRowTopMargin, titleRowHorizontalMargin, 0);
    titleRow->addWidget(m_titleButton, 0, Qt::AlignLeft);
    titleRow->addStretch(1);
    column->addLayout(titleRow);
    // The stage fills the rest, with the recording's quick note docked under it.
    m_stageColumn->setContentsMargins(0, 0, 0, 0);
    m_stageColumn->setSpacing(0);
    // The dock alone is added here, as it was given the stage when it was made. The column has no
    // parent until addLayout() below hands it to the page's layout.
    m_stageColumn->addWidget(m_dock, 1);
    column->addLayout(m_stageColumn, 1);

    setTabOrder(m_titleButton, m_stage->captions());

    // The stage and the highlights work on the same row model, the one refreshRows() brings up to
    // date.
    m_stage->setRowModel(&window.model().recordings().detailCaptionRows());
    m_highlights.setRows(&window.model().recordings().detailCaptionRows());

    connect(m_renameAction, &QAction::triggered, this, &RecordingDetailPage::presentRenameSheet);
    // Following runs both ways: the stage reports a change to the window here, and refreshStage()
    // sets the window's state back on the captions.
    connect(m_stage, &RecordingDetailStage::followingChanged, this,
            [this](bool following) { m_window.setDetailFollowing(following); });
    connect(m_stage, &RecordingDetailStage::playRequested, this, &RecordingDetailPage::playRequested);
    connect(m_stage, &RecordingDetailStage::togglePlayPauseRequested, this,
            [this] { m_window.model().recordings().togglePlayback(); });
    connect(&window, &WorkbenchWindow::captionFindQueryEdited, this, &RecordingDetailPage::findQueryEdited);
    connectSources();
    // The first update runs directly, so the page has its content before it is shown. It is not
    // visible yet, so appear() waits for the update that showEvent() schedules.
    refresh();
}

RecordingDetailPage::~RecordingDetailPage()
{
    // The sheet is a child of the window, not of the page, so the page's own clean-up would leave
    // it open. The guarded pointer is null when there is no sheet, and deleting null does nothing.
    delete m_renameSheet;
}

RecordingRenameSheet *RecordingDetailPage::renameSheet() const
{
    return m_renameSheet;
}

void RecordingDetailPage::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // The title may be worded relative to the present moment, so a new clock calls for a new
    // title.
    m_refresh->schedule();
}

void RecordingDetailPage::setDetailOpener(DetailOpener opener)
{
    // Takes effect from the next appearance; a recording already opened is not opened again.
    m_openDetail = std::move(opener);
}

void RecordingDetailPage::connectSources()
{
    WorkbenchModel &m = m_window.model();
    // The recordings (the recording, its transcript and outline, the pending download), the
    // live session (what blocks playback, the rename's block) and the selected output.
    for (const WorkbenchStateArea *area : std::initializer_list<const WorkbenchStateArea *>{
             &m.recordings().state(), &m.live().session(), &m.live().capture(), &m.library().state(), &m.account().state()})
        connect(area, &WorkbenchStateArea::changed, m_refresh, &RefreshScheduler::schedule);
    // Preferences the captions do not depend on are let pass, so changing them causes no refresh
    // here.
    connect(&m_window.session().preferences(), &AppPreferences::changed, this, [this](const QString &key) {
        if (CaptionStyle::dependsOn(key))
            m_refresh->schedule();
    });
    // Whichever view brought the rows up to date, the page's find hears of it.
    connect(&m.recordings().detailCaptionRows(), &CaptionRowModel::rowsUpdated, this, [this] { m_rowsChanged = true; });
    // A change of path can bring another recording on top, which refresh() reads from the
    // navigation.
    connect(&m_window.navigation(), &WorkbenchNavigator::changed, m_refresh, &RefreshScheduler::schedule);
    connect(&m_window, &WorkbenchWindow::captionViewStateChanged, m_refresh, &RefreshScheduler::schedule);
}

void RecordingDetailPage::refreshNow()
{
    refresh();
}

bool RecordingDetailPage::isShownPage() const
{
    // Both are needed: the window may name this page as current while it is still hidden, and work
    // such as resetting the following must wait until it can be seen.
    return m_window.currentPage() == this && isVisible();
}

void RecordingDetailPage::refresh()
{
    // When the top of the path is no recording, the last one is kept, so the page does not go
    // blank beneath another detail or on its way out.
    if (const std::optional<QString> onTop = recordingOnTop(m_window.navigation().navigation()))
        m_recordingID = onTop;
    WorkbenchModel &m = m_window.model();
    const Recording *recording = m_recordingID ? m.recordings().recording(*m_recordingID) : nullptr;

    // For a recording with targets German and French the rows pair with German. With no target, or
    // no recording, the output selected for live capture stands in.
    const LanguageCode output = recording && !recording->targetLanguages.empty() ? recording->targetLanguages.front()
                                                                                  : m.live().capture().selectedOutput.get();
    // Before the first update has finished there is nothing displayed for find to redo. A change
    // that comes while the page is hidden is not passed on here either; appear() searches the rows
    // again when the page returns.
    const bool pairsChanged = refreshRows(recording, output);
    // Another page's find is not this page's to redo.
    if (pairsChanged && m_hasDisplayed && isShownPage())
        m_window.refreshCaptionFind(m.recordings().detailCaptionRows().rows());

    refreshTitle(recording);
    m_dock->setRecording(m_recordingID, false);
    refreshStage(recording);
    // Reads the window's find after the call above may have renewed it, so the matches sent to the
    // captions belong to the new rows.
    refreshFind();
    if (isShownPage())
        appear(recording);
    m_hasDisplayed = true;
}

bool RecordingDetailPage::refreshRows(const Recording *recording, LanguageCode output)
{
    const QList<TranscriptSegment> segments = recording ? recording->transcriptSegments : QList<TranscriptSegment>();
    // The same list, shared with the recording, is the same transcript; a list that differs
    // changes the transcript from its first differing segment on.
    if (segments.constData() != m_segments.constData() || segments.size() != m_segments.size()) {
        // Holding m_segments makes comparing addresses enough: while this copy shares the data, a
        // writer has to detach to a new buffer, and the old address cannot be used again for
        // another list. An equal list in another buffer is merely assigned once more. Two empty
        // lists pass as the same.
        m_transcript.assign(std::vector<TranscriptSegment>(segments.cbegin(), segments.cend()));
        m_segments = segments;
    }
    CaptionRowModel &rows = m_window.model().recordings().detailCaptionRows();
    // Called even for an unchanged transcript, because the output language may have changed on its
    // own.
    rows.setTranscript(m_transcript, output);
    // The first update sends the highlights even if there is no change to report, so the captions
    // begin with a defined set.
    if (m_highlights.update(recording ? recording->liveOutline : std::nullopt) || !m_hasDisplayed)
        m_stage->captions()->setHighlights(m_highlights.highlights(), m_highlights.meaning());
    // The row model's signal sets the flag, whether the call above or another view caused it.
    // Reading and clearing it together reports each change to a single refresh.
    return std::exchange(m_rowsChanged, false);
}

void RecordingDetailPage::refreshTitle(const Recording *recording)
{
    // An unknown recording has the same title the constructor gave the window, so the first check
    // below finds no difference then.
    const QString title = recording ? recordingDisplayTitle(*recording, m_now()) : QStringLiteral("Recording");
    if (title != windowTitle()) {
        setWindowTitle(title);
        setAccessibleNameIfChanged(*this, title);
    }
    // The button is compared with its own text: on the first update the window title may already
    // match while the button has no such label yet.
    if (m_titleButton->text() != title) {
        m_titleButton->setText(title);
        setAccessibleNameIfChanged(*m_titleButton, title);
        m_titleButton->updateGeometry();
    }

    // The title menu: "Rename…" for a known recording, nothing otherwise.
    if (!recording) {
        // The page owns the menu and the action and merely detaches them here, so both can be
        // attached again once the recording is known.
        if (m_titleButton->menu())
            m_titleButton->setTitleMenu(nullptr);
        return;
    }
    if (!m_titleButton->menu())
        m_titleButton->setTitleMenu(m_titleMenu);
    const WorkbenchModel &m = m_window.model();
    std::optional<QString> reason = m.recordings().recordingRenameBlockReason(*recording);
    const bool beingRecorded = m.live().activeRecordingID() == recording->id;
    // Either condition is enough to disable the entry: a recording still in progress, or a reason
    // given by the model.
    const bool enabled = !beingRecorded && !reason;
    if (m_renameAction->isEnabled() != enabled)
        m_renameAction->setEnabled(enabled);
    // The reason as help text; without one the entry's own title, as an action has by default.
    const QString help = reason.value_or(m_renameAction->text());
    if (m_renameAction->toolTip() != help)
        m_renameAction->setToolTip(help);
}

void RecordingDetailPage::refreshStage(const Recording *recording)
{
    WorkbenchModel &m = m_window.model();
    RecordingDetailStage::State state;
    if (recording) {
        state.recordingID = recording->id;
        state.recordingDurationMs = recording->durationMs;
        state.isPlayable = m.recordings().canPlayAudioFormat(*recording);
    }
    state.isBlockedByRecording = m.live().isLiveRecordingBusy();
    const WorkbenchRecordingsState &recordings = m.recordings().state();
    // The check for a recording comes first and guards the access to its id. A download pending
    // for another recording does not count, so no ring shows on this page for it.
    state.isDownloading = recording && recordings.pendingPlaybackRecordingID.get() == recording->id;
    if (state.isDownloading)
        state.downloadProgress = recordings.pendingPlaybackDownloadProgress.get();
    m_stage->setState(state);

    // The languages follow the same choice as the rows in refresh(): the recording's own, else
    // those of the live capture. The two must agree, or the captions would be labelled for another
    // language than the one paired.
    CaptionStageView &captions = *m_stage->captions();
    captions.setLanguages(recording ? recording->sourceLanguage : m.live().capture().sourceLanguage.get(),
                          recording && !recording->targetLanguages.empty() ? recording->targetLanguages.front()
                                                                           : m.live().capture().selectedOutput.get());
    captions.setFollowingLatest(m_window.macDetailFollowing());
    captions.setScrollRequest(m_window.macCaptionScrollRequest());
    captions.setCaptionStyle(CaptionStyle::fromPreferences(m_window.session().preferences()));
}

void RecordingDetailPage::refreshFind()
{
    const CaptionFind &find = m_window.captionFind();
    // The remembered find is empty at first and so differs from any real one, which makes the
    // first call go through. After that the set is rebuilt just when the find has changed.
    if (m_shownFind == find)
        return;
    QSet<QString> matches;
    matches.reserve(qsizetype(find.matchIDs.size()));
    for (const QString &id : find.matchIDs)
        matches.insert(id);
    m_stage->captions()->setFindMatches(std::move(matches), find.currentMatchID());
    m_shownFind = find;
}

void RecordingDetailPage::appear(const Recording *recording)
{
    // The work runs once per recording and stay on screen. Later refreshes stop here until the
    // recording changes or hideEvent() clears the remembered id.
    if (!m_recordingID || m_appearedID == m_recordingID)
        return;
    // Noted before the work starts, so a refresh caused by the calls below does not start it a
    // second time.
    m_appearedID = m_recordingID;
    m_window.setDetailFollowing(true);
    // An open find comes along from the page shown before: it searches these rows now.
    if (m_window.isCaptionFindPresented())
        m_window.refreshCaptionFind(m_window.model().recordings().detailCaptionRows().rows());
    if (!recording)
        return;
    WorkbenchModel &m = m_window.model();
    // Coming back to the recording opened last does not load its details again.
    if (m.recordings().lastOpenedDetailRecordingID() != recording->id)
        m_openDetail(*recording);
    // The format of audio this computer lacks; the model decides on it when it arrives.
    // The recording is the one known now, whatever the model holds by then.
    QCoro::Task<void> fetch = m.recordings().fetchRecordingAudio(*recording);
    // The page is the context of the connection, so a fetch that ends after the page is gone calls
    // nothing on it. There is nothing to do at the end.
    QCoro::connect(std::move(fetch), this, [] {});
}

void RecordingDetailPage::playRequested(std::optional<qint64> fromMs)
{
    if (!m_recordingID)
        return;
    WorkbenchModel &m = m_window.model();
    // Looked up again by id at the moment of the click, since the recording may have left the
    // model since the last refresh. An empty start position is passed on as it is.
    if (const Recording *recording = m.recordings().recording(*m_recordingID))
        m.recordings().playRecording(*recording, fromMs);
}

void RecordingDetailPage::presentRenameSheet()
{
    // The guarded pointer turns null once a closed sheet is deleted, so one sheet at a time can be
    // up and a new one can follow it.
    if (!m_recordingID || m_renameSheet)
        return;
    const Recording *recording = m_window.model().recordings().recording(*m_recordingID);
    if (!recording)
        return;
    // The sheet stays open while the model goes on changing, so its callback keeps a copy of the
    // id and a guarded pointer to the model, not the recording's address.
    const QString id = recording->id;
    QPointer<WorkbenchModel> model(&m_window.model());
    m_renameSheet = new RecordingRenameSheet(&m_window, recordingTitleOrDate(*recording),
                                                [model, id](const QString &name) {
                                                    if (!model)
                                                        return;
                                                    // Failures reach the window's banner.
                                                    QCoro::Task<bool> rename = model->recordings().renameRecording(id, name);
                                                    // Tied to the model rather than to the page or the
                                                    // sheet, because the sheet may be closed and deleted
                                                    // before the rename ends.
                                                    QCoro::connect(std::move(rename), model.data(), [](bool) {});
                                                });
    connect(m_renameSheet, &QDialog::finished, m_renameSheet, &QObject::deleteLater);
    // Returns at once; the name comes back later through the callback, and finished deletes the
    // sheet.
    m_renameSheet->open();
}

bool RecordingDetailPage::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        // The background is painted from the environment's colours, hence the repaint as well as
        // the refresh.
        m_refresh->schedule();
        update();
    }
    return QWidget::event(event);
}

void RecordingDetailPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Coming on screen starts the appearance work (in the update, once the page is the one
    // the window shows).
    m_refresh->schedule();
}

void RecordingDetailPage::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // A minimised window is not a page that went away.
    if (!event->spontaneous())
        m_appearedID.reset();
}

void RecordingDetailPage::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
}

void RecordingDetailPage::findQueryEdited(const QString &query)
{
    // The bar serves whichever caption page is shown; this page searches its own rows.
    if (m_window.currentPage() != this)
        return;
    // A scheduled update may still be waiting, so it is done now; the query would otherwise be
    // matched against rows of an older transcript or of the recording shown before.
    refreshNow();
    m_window.updateCaptionFind(query, m_window.model().recordings().detailCaptionRows().rows());
}

/*
 * Layers a caption view, an empty notice and a playback bar in one widget and feeds them from the
 * player, the row model and the page's state. Whichever of these changes, refreshPlayback() works
 * out the marked row and the bar's inputs afresh, so no playback value is cached here. Changes of
 * the rows also run refreshRowsShown(), which picks the view to show. The bar's seeks and rates go
 * straight to the player, while play and pause leave as signals for the owner to carry out.
 */
#include "recordings/RecordingDetailStage.h"

#include "captions/CaptionRowModel.h"
#include "captions/CaptionStageMetrics.h"
#include "captions/CaptionTimelinePair.h"
#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "recordings/NoCaptionsView.h"
#include "recordings/PlaybackBar.h"
#include "recordings/PlaybackController.h"

#include <QResizeEvent>

#include <algorithm>

namespace {

// The page's stage, with room under its last row and its jump button for the bar.
CaptionStageMetrics detailStageMetrics()
{
    CaptionStageMetrics metrics = CaptionStageMetrics::stage();
    // Added to the stock metrics, not put in their place: the last row and the jump button both
    // rise by the same 72 and keep their usual distance from each other.
    metrics.bottomAnchorHeight += RecordingDetailStage::captionsBottomPadding;
    metrics.jumpButtonBottomMargin += RecordingDetailStage::captionsBottomPadding;
    return metrics;
}

} // namespace

RecordingDetailStage::RecordingDetailStage(PlaybackController &playback, QWidget *parent)
    : QWidget(parent)
    , m_playback(playback)
    , m_captions(new CaptionStageView(detailStageMetrics(), this))
    , m_unavailable(new NoCaptionsView(captionsBottomPadding, this))
    , m_bar(new PlaybackBar(this))
{
    m_captions->setMode(CaptionStageView::Mode::playback(std::nullopt));
    m_captions->setTimestampTapHandler(nullptr);
    m_captions->setBackdrop(WorkbenchStyle::paperShade());
    // Hidden until setRowModel() brings rows; the "No captions" view stands in until then.
    m_captions->hide();
    m_bar->raise();

    connect(m_captions, &CaptionStageView::followingLatestChanged, this, &RecordingDetailStage::followingChanged);
    // The bar names no position, so the request carries none; only a time stamp's tap sends one.
    connect(m_bar, &PlaybackBar::playRequested, this, [this] { Q_EMIT playRequested(std::nullopt); });
    connect(m_bar, &PlaybackBar::togglePlayPauseRequested, this, &RecordingDetailStage::togglePlayPauseRequested);
    connect(m_bar, &PlaybackBar::seekRequested, this, [this](qint64 positionMs) {
        // The player may hold another recording, and an unchecked seek would move that one. The
        // rate below needs no such check, as refreshPlayback() shows it whatever is loaded.
        if (isPlaybackLoaded())
            m_playback.seek(positionMs);
    });
    connect(m_bar, &PlaybackBar::rateChosen, this, [this](float rate) { m_playback.setRate(rate); });
    // The bar's width follows its content (a notice or the controls, a longer time).
    connect(m_bar, &PlaybackBar::layoutChanged, this, &RecordingDetailStage::placeChildren);
    connect(&m_playback, &PlaybackController::changed, this, &RecordingDetailStage::refreshPlayback);
    // The player signals only changes, so the bar gets its first inputs here.
    refreshPlayback();
}

RecordingDetailStage::~RecordingDetailStage()
{
    // QObject would drop these connections only in its own destructor, after this class's members
    // are gone; a signal from the rows in between would run the lambdas on dead members.
    for (const QMetaObject::Connection &connection : std::as_const(m_rowConnections))
        disconnect(connection);
}

void RecordingDetailStage::setRowModel(CaptionRowModel *rows)
{
    if (rows == m_rows)
        return;
    // The old model may live on, and its signals must no longer refresh a stage that shows other
    // rows.
    for (const QMetaObject::Connection &connection : std::as_const(m_rowConnections))
        disconnect(connection);
    m_rowConnections.clear();
    m_rows = rows;
    m_captions->setRowModel(rows);
    if (rows) {
        // Both signals can change which rows exist, so the visible view is chosen again and the
        // playing row is looked up again in the new rows.
        m_rowConnections.append(connect(rows, &CaptionRowModel::rowsUpdated, this, [this] {
            refreshRowsShown();
            refreshPlayback();
        }));
        m_rowConnections.append(connect(rows, &QAbstractItemModel::modelReset, this, [this] {
            refreshRowsShown();
            refreshPlayback();
        }));
    }
    refreshRowsShown();
    refreshPlayback();
}

void RecordingDetailStage::setState(const State &state)
{
    if (state == m_state)
        return;
    m_state = state;
    const bool taps = canPlayFromHere();
    // The handler is swapped only when the answer flips. A step of downloadProgress leaves it
    // alone; isBlockedByRecording turning true on a playable recording removes it.
    if (taps != m_hasTaps) {
        m_hasTaps = taps;
        if (taps)
            m_captions->setTimestampTapHandler([this](qint64 startMs) { playFromHere(startMs); });
        else
            m_captions->setTimestampTapHandler(nullptr);
    }
    refreshPlayback();
}

bool RecordingDetailStage::isPlaybackLoaded() const
{
    // Without an id in the state nothing counts as loaded, whatever the player holds.
    return m_state.recordingID && m_playback.recordingID() == m_state.recordingID;
}

void RecordingDetailStage::playFromHere(qint64 startMs)
{
    Q_EMIT followingChanged(true);
    Q_EMIT playRequested(startMs);
}

void RecordingDetailStage::refreshPlayback()
{
    const bool loaded = isPlaybackLoaded();
    // Stays empty, and so marks no row, while the player holds another recording or there is no
    // row model.
    std::optional<QString> current;
    if (loaded && m_rows)
        current = CaptionTimelinePair::currentPairID(m_playback.positionMs(), m_rows->rows());
    m_captions->setMode(CaptionStageView::Mode::playback(std::move(current)));

    PlaybackBarInputs inputs;
    inputs.isLoaded = loaded;
    inputs.isPlayable = m_state.isPlayable;
    inputs.isBlockedByRecording = m_state.isBlockedByRecording;
    inputs.recordingDurationMs = m_state.recordingDurationMs;
    // For another recording the position, duration and playing flag keep their defaults; otherwise
    // the bar would show that recording's time as this one's.
    if (loaded) {
        inputs.positionMs = m_playback.positionMs();
        inputs.durationMs = m_playback.durationMs();
        inputs.isPlaying = m_playback.isPlaying();
    }
    inputs.rate = m_playback.rate();
    inputs.isDownloading = m_state.isDownloading;
    inputs.downloadProgress = m_state.downloadProgress;
    m_bar->setInputs(inputs);
}

void RecordingDetailStage::refreshRowsShown()
{
    // A missing model counts as an empty one, so exactly one of the two views is set visible.
    const bool hasRows = m_rows && !m_rows->isEmpty();
    m_captions->setVisible(hasRows);
    m_unavailable->setVisible(!hasRows);
}

void RecordingDetailStage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeChildren();
}

void RecordingDetailStage::placeChildren()
{
    m_captions->setGeometry(rect());
    m_unavailable->setGeometry(rect());
    const QSize hint = m_bar->sizeHint();
    // The bar takes its hinted width but leaves 16 on each side. With a hint of 420, a stage 600
    // wide gives 420 at x 90, and one 300 wide gives 268 at x 16; below 32 the width stops at 0
    // instead of going negative.
    const int barWidth = std::min(hint.width(), std::max(width() - 2 * barBottomMargin, 0));
    m_bar->setGeometry((width() - barWidth) / 2, height() - barBottomMargin - hint.height(), barWidth, hint.height());
    m_bar->raise();
}

/*
 * Shows a recording's saved outline and marks the point that playback is in. Both setOutline and
 * the controller's changed signal lead to followPlayback, which compares the point now playing
 * with the one last marked and updates the view only when they differ.
 */
#include "insights/RecordingOutlineView.h"

#include "recordings/PlaybackController.h"

#include <QVBoxLayout>

RecordingOutlineView::RecordingOutlineView(const PlaybackController &playback, QWidget *parent)
    : QWidget(parent)
    , m_playback(playback)
    , m_view(new LiveOutlineView(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->setShowsUpdated(false);
    m_view->setFinishing(false);
    m_view->setShowsCopy(true);
    connect(&m_playback, &PlaybackController::changed, this, &RecordingOutlineView::followPlayback);
}

RecordingOutlineView::~RecordingOutlineView() = default;

void RecordingOutlineView::setOutline(const LiveOutline &outline, const QString &recordingID)
{
    if (m_outline != outline)
        m_view->setOutline(outline);
    m_outline = outline;
    m_recordingID = recordingID;
    // The outline and the ID must both be stored first, as followPlayback reads them.
    followPlayback();
}

void RecordingOutlineView::followPlayback()
{
    std::optional<QString> current;
    // With no outline yet, or while another recording plays, `current` stays empty, and that
    // clears an earlier mark.
    if (m_outline && m_playback.recordingID() == m_recordingID) {
        if (const LiveOutlinePoint *point = m_outline->pointPlayingAt(m_playback.positionMs()))
            current = point->id;
    }
    if (current == m_currentPointID)
        return;
    m_currentPointID = current;
    m_view->setCurrentPointID(std::move(current));
}

#pragma once

#include "insights/LiveOutlineView.h"
#include "model/LiveOutline.h"

#include <QString>
#include <QWidget>

#include <optional>

class PlaybackController;

// The saved outline of a recording in its insights panel: the outline as the
// live inspector draws it, without its "updated" time, with the point the
// playback is in marked. The mark moves only when playback of this recording
// crosses into another point, so the outline is not redrawn on every tick of
// the playback.
//
// Main thread only; the playback controller must outlive the view.
class RecordingOutlineView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingOutlineView)

public:
    explicit RecordingOutlineView(const PlaybackController &playback, QWidget *parent = nullptr);
    ~RecordingOutlineView() override;

    // The outline and the recording it belongs to.
    void setOutline(const LiveOutline &outline, const QString &recordingID);
    // What a click on a point does; none makes nothing clickable.
    void setOnJump(LiveOutlineView::JumpAction onJump) { m_view->setOnJump(std::move(onJump)); }

    [[nodiscard]] LiveOutlineView &outlineView() const { return *m_view; }
    [[nodiscard]] const std::optional<QString> &currentPointID() const { return m_currentPointID; }

private:
    void followPlayback();

    const PlaybackController &m_playback;
    LiveOutlineView *m_view;
    std::optional<LiveOutline> m_outline;
    QString m_recordingID;
    std::optional<QString> m_currentPointID;
};

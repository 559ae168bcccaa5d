#pragma once

#include "captions/CaptionFind.h"
#include "captions/CaptionTranscript.h"
#include "captions/LiveCaptionHighlights.h"
#include "foundation/RefreshScheduler.h"
#include "model/LanguageCode.h"
#include "model/TranscriptSegment.h"

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class RecordingRenameSheet;
class QMenu;
class QAction;
class QVBoxLayout;
class QuickNoteDock;
class RecordingDetailStage;
class RecordingTitleButton;
struct Recording;
class WorkbenchWindow;

// The page the detail column shows for a recording: its title (with the title menu's
// "Rename…") over the recording's captions with the playback bar, on the page background.
// The window's banner column stands above it, with the find bar while find is open. It
// shows the recording of the last detail of the window's path, looked up in the model (the
// listing's copy, else the detail page's own); a recording the model does not know is
// titled "Recording", has no captions and cannot play.
//
// Each time the page comes on screen for a recording, and each time the recording changes
// while it shows, the window's captions follow the playing row again; a recording the model
// knows is opened for the detail page (its outline, transcript and insights load) unless it
// is the one opened last, and its audio's format is asked for.
//
// The rows are the model's rows of the recording page, paired for the recording's first
// output (else the window's selected output) and brought up to date from its transcript
// only when that changed. The page follows the model's areas it shows, the preferences of
// the captions and the window's captions state, at most once per turn of the event loop;
// the player's steps reach the stage alone.
//
// Main thread only; lives as long as its window.
class RecordingDetailPage final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecordingDetailPage)

public:
    // The edits of the window's find bar search this page's rows while it shows.
    explicit RecordingDetailPage(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~RecordingDetailPage() override;

    // The recording the page is for (the last detail of the path that was a recording).
    [[nodiscard]] const std::optional<QString> &recordingID() const { return m_recordingID; }
    // The page's title: the recording's display title, or "Recording".
    [[nodiscard]] QString title() const { return windowTitle(); }
    [[nodiscard]] RecordingTitleButton *titleButton() const { return m_titleButton; }
    // The title menu's "Rename…"; disabled, with the reason as help text, while a rename
    // cannot be done. Absent from the menu while the recording is unknown.
    [[nodiscard]] QAction *renameAction() const { return m_renameAction; }
    [[nodiscard]] RecordingDetailStage *stage() const { return m_stage; }
    // The column the stage stands in: a panel docked under the stage goes at its end.
    [[nodiscard]] QVBoxLayout *stageColumn() const { return m_stageColumn; }
    // The rename sheet while it is up.
    [[nodiscard]] RecordingRenameSheet *renameSheet() const;

    // Opens the rename sheet for the recording (what "Rename…" does).
    void presentRenameSheet();

    // The present moment the title is made at; the system clock unless a test sets one.
    void setClock(std::function<QDateTime()> now);
    // How the page opens a recording for itself as it comes on screen: the model's
    // openRecordingDetail() unless a test counts the openings.
    using DetailOpener = std::function<void(const Recording &recording)>;
    void setDetailOpener(DetailOpener opener);

    // Runs a pending update now.
    void refreshNow();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void connectSources();
    void refresh();
    // Brings the rows in line with the recording's transcript and `output`; true when they
    // changed since the last update.
    bool refreshRows(const Recording *recording, LanguageCode output);
    void refreshTitle(const Recording *recording);
    void refreshStage(const Recording *recording);
    void refreshFind();
    // The work done as the page comes on screen for a recording.
    void appear(const Recording *recording);
    [[nodiscard]] bool isShownPage() const;
    void findQueryEdited(const QString &query);
    void playRequested(std::optional<qint64> fromMs);

    WorkbenchWindow &m_window;
    RecordingTitleButton *m_titleButton;
    QMenu *m_titleMenu;
    QAction *m_renameAction;
    RecordingDetailStage *m_stage;
    QuickNoteDock *m_dock;
    QVBoxLayout *m_stageColumn;
    QPointer<RecordingRenameSheet> m_renameSheet;

    std::optional<QString> m_recordingID;
    // The transcript the rows were last paired from, and the list it was made of (shared
    // with the recording, so an unchanged transcript is known without looking inside).
    QList<TranscriptSegment> m_segments;
    CaptionTranscript m_transcript;
    bool m_rowsChanged = false;
    bool m_hasDisplayed = false;
    LiveCaptionHighlights m_highlights;
    std::optional<CaptionFind> m_shownFind;
    // The recording the appearance work last ran for while the page shows; none while hidden.
    std::optional<QString> m_appearedID;
    std::function<QDateTime()> m_now;
    DetailOpener m_openDetail;
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
};

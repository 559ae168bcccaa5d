#pragma once

#include "captions/CaptionFind.h"
#include "captions/CaptionTimelinePair.h"
#include "captions/LiveCaptionHighlights.h"
#include "foundation/RefreshScheduler.h"
#include "kit/KeyboardFocus.h"
#include "model/LanguageCode.h"
#include "shell/LiveSessionPhase.h"

#include <QPointer>
#include <QWidget>

#include <optional>
#include <span>
#include <vector>

class CaptionRowModel;
class CaptionStageView;
class IdleStage;
class ListeningIndicator;
class QGraphicsOpacityEffect;
class QuickNoteDock;
class QVariantAnimation;
class WorkbenchWindow;

// The page of the main window's live route ("Live translation"). Before a session it
// shows the idle stage (the record button or the sign-in prompt, the restriction that
// blocks a start, the capture source and the language pair); while a session records,
// the caption stage in live mode fills the page, dimmed while paused, with the listening
// indicator over it until the first caption arrives, and the recording's quick note docked
// under it once the recording has an id. The page is white, or black in the dark
// appearance.
//
// While recording, the stage views the model's live caption rows, the model the floating
// captions window views too (none otherwise); the page brings them up to date in each
// update and hands them to the find over the captions (when they changed) and to the find
// bar's edits. It updates from the model's areas it shows, the sign-in, the preferences
// and the window's captions state, at most once per turn of the event loop; a caption
// event redraws only the stage's changed rows.
//
// Main thread only; lives as long as its window.
class LivePage final : public QWidget, public FocusHome
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LivePage)

public:
    static constexpr double pausedOpacity = 0.6;

    // The edits of the window's find bar search this page's rows while the page is the one
    // shown.
    explicit LivePage(WorkbenchWindow &window, QWidget *parent = nullptr);
    ~LivePage() override;

    // "Microphone · English → 普通话": the capture source, then the native names of the
    // spoken and the shown language.
    [[nodiscard]] static QString sourceLine(const QString &audioSourceName, LanguageCode source, LanguageCode target);

    // The caption stage, made here when first asked for: an idle page shows none, and a
    // session makes it as it starts recording.
    [[nodiscard]] CaptionStageView *stage() const;
    [[nodiscard]] IdleStage *idleStage() const { return m_idle; }
    [[nodiscard]] ListeningIndicator *listeningIndicator() const { return m_indicator; }
    // The stage with the running recording's quick note docked under it, made with the stage.
    [[nodiscard]] QuickNoteDock *quickNoteDock() const;
    // The rows the page shows: the model's live rows while recording, else none.
    [[nodiscard]] std::span<const CaptionTimelinePair> pairs() const;
    // The stage's opacity now and where it is going.
    [[nodiscard]] double stageOpacity() const;
    [[nodiscard]] double stageOpacityTarget() const { return m_opacityTarget; }
    // The running change of the stage's opacity; null while none runs.
    [[nodiscard]] QVariantAnimation *stageOpacityAnimation() const;

    // Runs a pending update now.
    void refreshNow();

    // During a session its captions, which a screen reader follows; before one the thing to
    // do next: the record button, or "Sign in" while signed out.
    [[nodiscard]] QWidget *focusHome() const override;

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void connectSources();
    // Makes the stage and its dock the first time either is wanted.
    void makeStage();
    void refresh();
    // Brings the rows up to date and shows them while recording; returns whether they
    // changed since the previous update.
    bool refreshPairs(bool isRecording);
    void refreshStage(LiveSessionPhase phase);
    void refreshIdleStage();
    void refreshOpacity(LiveSessionPhase phase);
    void setStageOpacity(double opacity);
    // Shows the stage at the page's opacity: directly when undimmed, through an effect when
    // dimmed.
    void applyStageOpacity();
    void findQueryEdited(const QString &query);

    WorkbenchWindow &m_window;
    CaptionStageView *m_stage = nullptr; // made on first use, with the dock
    ListeningIndicator *m_indicator;
    IdleStage *m_idle;
    QuickNoteDock *m_dock = nullptr;

    QPointer<CaptionRowModel> m_rows; // the model's, while recording
    bool m_rowsChanged = false;
    bool m_hasDisplayed = false;
    // Coalesces the changes the view follows into one refresh per turn of the event loop.
    RefreshScheduler *m_refresh = new RefreshScheduler(this, [this] { refresh(); });
    LiveCaptionHighlights m_highlights;
    std::optional<CaptionFind> m_shownFind;

    QGraphicsOpacityEffect *m_opacityEffect = nullptr; // owned by the stage while applied
    QPointer<QVariantAnimation> m_opacityAnimation;
    double m_opacity = 1.0;
    double m_opacityTarget = 1.0;
    std::optional<bool> m_lastPaused;
};

// Gives the window its one caption find bar, made in the banner column the first time find
// is presented, where it shows while find is open on a page with captions (the live page, a
// recording). Its edits reach the pages through the window's captionFindQueryEdited(); its
// buttons and keys step through the matches and close find on the window; the command that
// opens find puts the caret into it.
void installCaptionFindBar(WorkbenchWindow &window);

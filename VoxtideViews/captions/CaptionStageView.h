#pragma once

#include "captions/CaptionScrollPosition.h"
#include "captions/CaptionScrollRequest.h"
#include "captions/CaptionStageMetrics.h"
#include "captions/CaptionStageRow.h"
#include "captions/CaptionStyle.h"
#include "captions/CaptionTimelinePair.h"
#include "model/LanguageCode.h"
#include "model/LiveOutline.h"
#include "style/WorkbenchStyle.h"

#include <QDateTime>
#include <QRect>
#include <QSet>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The scrolling list of caption rows on the live page (live mode) and on a recording's
// page (playback mode). Each row shows an optional time stamp, the source line and the
// translation. While it follows, the stage keeps the newest row (live) or the playing row
// (playback) in view; scrolling away by hand stops that, and the jump button brings it
// back. It tints find matches, marks the playing row and the rows the live outline flags.
//
// The host sets the inputs after every change of its state; setting an unchanged input
// costs a comparison. The rows come from a caption row model, which several stages may
// view at once: a caption appended to a growing transcript inserts or updates that row
// alone, and only visible rows are painted. Main thread only.
class CaptionRowModel;
class CaptionStageModel;

class CaptionStageView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CaptionStageView)

public:
    // Live (a running session; paused or not) or playback (a recording being replayed, with
    // the row at the playback position when there is one).
    struct Mode
    {
        enum class Kind { live, playback };
        Kind kind = Kind::live;
        bool isPaused = false;                // live only
        std::optional<QString> currentPairID; // playback only

        [[nodiscard]] static Mode live(bool isPaused) { return {Kind::live, isPaused, std::nullopt}; }
        [[nodiscard]] static Mode playback(std::optional<QString> currentPairID)
        {
            return {Kind::playback, false, std::move(currentPairID)};
        }
        friend bool operator==(const Mode &, const Mode &) = default;
    };

    // What a tap on a caption's time does: its tooltip and its accessible action.
    [[nodiscard]] static QString playFromHereText();

    // The id of the invisible anchor under the last row.
    static constexpr QStringView bottomID = u"caption-stage-bottom";

    // The main window's column of rows is at most this wide.
    static constexpr int maximumColumnWidth = CaptionStageMetrics::stage().maximumColumnWidth;
    // The scroll spring: critically damped, settling in about 0.3 s.
    static constexpr double springResponseSeconds = 0.3;
    static constexpr int springMilliseconds = 500;
    // Geometry changes this soon after a programmatic scroll in playback are the scroll's.
    static constexpr std::chrono::milliseconds playbackIgnoreWindow{500};
    // A move of the list this soon after the reader stopped scrolling is still theirs.
    static constexpr std::chrono::milliseconds readerScrollGrace{500};

    using Clock = std::chrono::steady_clock;

    // Whether the content grew (by more than jitter) and left the offset short of the end:
    // a following live list is then brought back to the end at once.
    [[nodiscard]] static bool growthLeavesEnd(const CaptionScrollPosition &previous,
                                              const CaptionScrollPosition &position);

    explicit CaptionStageView(QWidget *parent = nullptr);
    // A list spaced by `metrics` rather than as the main window's stage.
    explicit CaptionStageView(const CaptionStageMetrics &metrics, QWidget *parent = nullptr);
    ~CaptionStageView() override;

    // The rows to show, oldest first: a row model the host keeps (the live transcript's,
    // shared with other views), which must outlive the stage or be replaced first; none
    // shows the stage's own rows. Each change of the model reaches the stage at row level.
    void setRowModel(CaptionRowModel *rows);
    // The stage's own rows, for a host without a row model: only the rows that differ from
    // those set before are redrawn. They show while no row model is set.
    void setPairs(std::span<const CaptionTimelinePair> pairs);
    void setMode(const Mode &mode);
    void setLanguages(LanguageCode sourceLanguage, LanguageCode targetLanguage);
    void setFindMatches(QSet<QString> matchIDs, std::optional<QString> currentMatchID);
    // The host's follow flag; the stage reports its own changes through
    // followingLatestChanged() and applies the host's through this.
    void setFollowingLatest(bool following);
    [[nodiscard]] bool isFollowingLatest() const;
    // Called with a row's start when its time stamp is activated; none makes them inert.
    void setTimestampTapHandler(std::function<void(qint64 startMs)> handler);
    void setScrollRequest(std::optional<CaptionScrollRequest> request);
    void setHighlights(CaptionHighlights highlights, LiveOutlineTagMeaning meaning);
    void setCaptionStyle(const CaptionStyle &style);
    // The plain colour the stage sits on, when the host has one (see PaintedBackdrop): the
    // list and its scroll indicator then paint it themselves, and a caption event or a
    // frame of the newest row repaints the list alone, none of the widgets behind it.
    // Without one (a card with rounded corners, an effect) the stage is transparent.
    void setBackdrop(const std::optional<WorkbenchStyle::AdaptiveColor> &color);

    // --- dimming (a paused session) ---------------------------------------------------
    // Draws the stage at `opacity` over its host. Below 1 it is drawn through an opacity
    // effect, into a picture of its own that is laid over the host, so it stays transparent
    // and the host's fill shows under it; at 1 it is drawn directly, on `backdrop`, the plain
    // colour under it if the host has one (see setBackdrop), and the effect is gone.
    void setDimming(double opacity, const std::optional<WorkbenchStyle::AdaptiveColor> &backdrop);
    // The opacity the stage is drawn at: 1 unless dimmed.
    [[nodiscard]] double dimmedOpacity() const;

    [[nodiscard]] qsizetype rowCount() const;
    // The jump button ("Latest" or "Current"), shown while the stage does not follow.
    [[nodiscard]] QWidget *jumpButton() const;
    // Whether the jump button is there (or fading in), rather than gone or fading out.
    [[nodiscard]] bool showsJumpButton() const;

    // The rows as a list model, with their accessibility texts.
    [[nodiscard]] const CaptionStageModel &model() const;
    // A row's place in the scrolled content, and the scrolled distance from the top.
    [[nodiscard]] QRect rowContentRect(qsizetype row) const;
    [[nodiscard]] int scrollOffset() const;
    // The rows that meet the viewport: [first, end).
    [[nodiscard]] std::pair<qsizetype, qsizetype> visibleRows() const;
    // Whether time stamps play; playFromRow() hands the row's start to the host, as a tap
    // on its time stamp does.
    [[nodiscard]] bool hasTimestampTaps() const;
    void playFromRow(qsizetype row);
    // Whether a spring scroll is under way.
    [[nodiscard]] bool isScrollAnimating() const;
    // Whether the newest row redraws on a schedule (the caret blinks or the sheen moves).
    [[nodiscard]] bool isTicking() const;
    // Whether rows are gliding to new places, entering, leaving or cross-fading a replaced
    // translation: the stage draws frames only then, and only on screen.
    [[nodiscard]] bool isAnimatingRows() const;
    // How the row is drawn at the clock's present besides its place: the stack's glide
    // after a change of the row count plus its own entrance, and its translation's fade.
    [[nodiscard]] CaptionStageRow::Motion rowMotion(qsizetype row) const;
    // The rows taken away that are still leaving, by pair id, drawn likewise.
    [[nodiscard]] std::vector<std::pair<QString, CaptionStageRow::Motion>> leavingRows() const;
    // Draws the rows' transitions as at the clock's present, dropping those that are over;
    // each tick of the shared motion schedule calls it while any runs.
    void advanceMotion();
    // Rows measured since the stage was made; a diagnostic of how much a change cost.
    [[nodiscard]] qint64 measuredRowCount() const;
    // Caption texts laid out (shaped) since the stage was made, for measuring and drawing
    // rows together; a diagnostic of how much a change cost.
    [[nodiscard]] qint64 textLayoutCount() const;
    // How many rows the stage has drawn (a row drawn in two parts of a paint counts twice).
    [[nodiscard]] qint64 paintedRowCount() const;
    // Of those, the rows laid from a layer kept while they fade instead of drawn again.
    [[nodiscard]] qint64 layeredRowCount() const;
    // The memory of the rows' layers kept just now, in bytes.
    [[nodiscard]] qint64 rowLayerBytes() const;
    // When following comes back on by itself if the reader leaves the list alone; none
    // while no such wait runs.
    [[nodiscard]] std::optional<Clock::time_point> idleResumeAt() const;

    // The time the follow rules and the rows' transitions read: the reader's last scroll,
    // the playback ignore window, idle resume, how far a transition has run. The steady
    // clock unless a test sets its own.
    void setClock(std::function<Clock::time_point()> now);
    // Shows the newest row as at `tick` of its schedule (the caret's blink, the sheen's place).
    void showAnimationTick(const QDateTime &tick);

    // --- screen readers -----------------------------------------------------------------
    // Whether this stage speaks its new captions through the screen reader. Only the host of
    // the main window's live captions sets it: the floating captions window shows the same
    // captions and stays silent, so that each caption is heard once. A live stage that
    // speaks says the newest settled caption (its source and translation, as its row reads
    // without the time stamp) once, at most one caption per announcementGap: captions that
    // settle within the gap are folded into the newest of them, spoken when the gap is over.
    // Rows that come all at once (a reset, a switch to other rows, a transcript brought into
    // an empty list) are history, heard silently, as are the rows present when speaking is
    // turned on or the stage turns live; a stage in playback never speaks.
    void setAnnouncesCaptions(bool announces);
    [[nodiscard]] bool announcesCaptions() const;
    static constexpr std::chrono::milliseconds announcementGap{2500};
    // When a caption that settled within the gap is to be spoken; none while none waits.
    [[nodiscard]] std::optional<Clock::time_point> pendingAnnouncementAt() const;
    // Whether what the row says will not change any more: its source and translation are
    // final, and the newest row of a translating list has its translation.
    [[nodiscard]] static bool isSettledCaption(const CaptionTimelinePair &pair, bool isNewest, bool translates);

    // The row the keyboard is on while the list has the focus: Up and Down, Page Up and Page
    // Down, Home and End move it and bring it into view (up ends following, as a scroll by
    // hand does; End follows again), Return plays from it when time stamps play. It shows a
    // focus ring once the keyboard brought the focus or moved the row, and assistive
    // technologies hear it as the focused item of the list. None before the list first had
    // the focus, or when its row is gone.
    [[nodiscard]] std::optional<qsizetype> currentRow() const;
    // Whether the current row shows its focus ring.
    [[nodiscard]] bool showsCurrentRow() const;

    [[nodiscard]] QSize sizeHint() const override;

Q_SIGNALS:
    // The stage changed the follow flag (the reader scrolled, a find match or a scroll
    // request moved the list, the jump button, the reader left the list alone).
    void followingLatestChanged(bool following);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    class Private;
    friend class CaptionStageList;
    std::unique_ptr<Private> d;
};

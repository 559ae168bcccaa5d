#pragma once

// The inner parts of CaptionStageView, shared by its source files: the scroll view that
// paints the rows, and the view's state. Not for use outside the stage.

#include "captions/CaptionReaderScroll.h"
#include "captions/CaptionScrollPhase.h"
#include "captions/CaptionScrollPosition.h"
#include "captions/CaptionStageJumpButton.h"
#include "captions/CaptionStageLayout.h"
#include "captions/CaptionStageModel.h"
#include "captions/CaptionStageMotion.h"
#include "captions/CaptionStageRow.h"
#include "captions/CaptionStageView.h"
#include "captions/ResumesFollowingWhenIdle.h"
#include "kit/KeyboardFocus.h"
#include "kit/PaintedBackdrop.h"
#include "kit/ViewEnvironment.h"
#include "style/AnimationTicker.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QRegion>
#include <QTimer>
#include <QVariantAnimation>

class OnScreenActivity;
class QWheelEvent;

// The scroll view of the stage: paints the rows that meet the viewport and reports the
// reader's wheel, scroll bar and keyboard scrolling as scroll phases.
class CaptionStageList final : public QAbstractScrollArea
{
public:
    CaptionStageList(CaptionStageView::Private &stage, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;

public:
    // The list's own keys (Space pages), for the stage, which holds the focus for it.
    void scrollByKey(QKeyEvent *event) { keyPressEvent(event); }

private:
    CaptionStageView::Private &m_stage;
};

class CaptionStageView::Private
{
public:
    // The spring's share of the way at `progress` (0 to 1) of its animation.
    [[nodiscard]] static qreal springProgress(qreal progress);

    Private(CaptionStageView &view, const CaptionStageMetrics &stageMetrics);

    // The column of rows in viewport coordinates (x and width only).
    [[nodiscard]] int columnWidth() const;
    [[nodiscard]] int columnLeft() const;
    [[nodiscard]] QRect rowContentRect(qsizetype row) const;
    [[nodiscard]] CaptionStageRow::State rowState(qsizetype row) const;
    [[nodiscard]] int maximumOffset() const;
    [[nodiscard]] std::optional<int> centredOffset(const QString &pairID);
    [[nodiscard]] std::optional<qsizetype> rowAtViewportPoint(QPoint point) const;

    // `whole`: the exposed area is the whole viewport.
    void paintRows(QPainter &painter, const QRect &exposed, bool whole) const;
    // A row that fades in or out: drawn once at full strength into a layer kept while it
    // fades, and the layer laid at the fade's opacity on each frame, so that a frame of an
    // entrance blends one image instead of drawing every glyph of the row again.
    void paintFadingRow(QPainter &painter, const QRectF &rect, const CaptionTimelinePair &pair,
                        const CaptionStageRow::State &state, const ViewEnvironment &environment,
                        const CaptionStageRow::Motion &rowMotion) const;
    void viewportResized();
    // Measures the rows in view and the list's range; repaints the whole list unless told.
    void relayout(bool repaint = true);
    // Rows first to last changed in place: lays them out again and repaints them, and the
    // rows below them only when their height changed; the rows above stay as drawn.
    void rowsChanged(qsizetype first, qsizetype last);
    // News of the rows (a caption came or grew) waits for the frame clock's next tick to be
    // drawn, with what animates on it.
    void holdRepaintForNews();
    // Rows first to last look different at the same heights: repaints them where drawn.
    void rowsRepainted(qsizetype first, qsizetype last);
    // Places the scroll bar for the rows' height and tells the follow rules where the list
    // now stands.
    void rangeChanged();
    // Lays out the rows in view (they stood at estimates), keeping the first row that was
    // already laid out where it was on screen; true when the content height changed.
    bool measureVisibleRows();
    void scrolled();
    // Moves what is drawn in the viewport by `dy` pixels, drawing again only what comes into
    // view. Qt moves the pixels only where no widget stacked above the viewport overlaps the
    // part moved, and otherwise draws all of it again: a splitter's handle or a resize grip
    // that reaches a few pixels over the list's edge would make each frame of a glide draw
    // the whole list. So the largest part clear of them is moved, and the strips under them
    // are drawn again.
    void moveDrawn(int dy);
    // The widgets over the viewport at the last move, and its largest part clear of them.
    struct DrawnMoveParts
    {
        QSize size;
        std::vector<QRect> over;
        QRect moved;
        QRegion rest; // drawn again
    };
    DrawnMoveParts drawnMoveParts;
    void reportGeometry();
    void liveGeometryChanged(const CaptionScrollPosition &previous, const CaptionScrollPosition &position);
    void playbackGeometryChanged(const CaptionScrollPosition &previous, const CaptionScrollPosition &position);

    void setPhase(CaptionScrollPhase phase);
    void readerScrolls(CaptionScrollPhase phase);
    void wheel(const QWheelEvent &event);

    // The stage's own changes of the follow flag, told to the host.
    void setFollowing(bool following);
    void followingChanged();
    void scrollToFollowTarget(bool animated);
    void scrollToBottom();
    void scrollToCentre(const QString &pairID, bool animated);
    void scrollTo(std::function<std::optional<int>()> target, bool animated);
    void stopSpring();

    void cameOnScreen();
    void refreshJumpButton();
    void placeJumpButton();
    void refreshIdleResume();
    void refreshTicking();
    void newestRowChanged();
    void measureAppendedCaption(qsizetype first, qsizetype last);
    // Around each change of the rows: what was on screen before, and after the change the
    // follow and the rows' transitions from there.
    void rowsAboutToUpdate();
    void rowsUpdated();

    // --- screen readers (CaptionStageReading.cpp) ---
    // The newest settled row; none while no row is.
    [[nodiscard]] std::optional<qsizetype> newestSettledRow() const;
    // Takes the captions there are as heard, without speaking them.
    void hearCaptionsSilently();
    // Speaks the newest settled caption not yet heard, now or when the gap after the last
    // one is over.
    void announceCaptions();
    // Tells assistive technologies of the rows that came into or left the list in the
    // update that just ended.
    void reportRowChanges();
    // The row of the current row's pair; none without one.
    [[nodiscard]] std::optional<qsizetype> currentRowIndex() const;
    // The keys of the current row; false for a key it does not take.
    bool moveCurrentRow(const QKeyEvent &event);
    void setCurrentRow(qsizetype row);
    void revealCurrentRow();
    void reportCurrentRowFocus();
    void updateCurrentRowArea();
    void paintCurrentRow(QPainter &painter) const;

    // The rows on screen before a change of the rows, which the change is animated from.
    struct RowBefore
    {
        qsizetype row = 0;
        int top = 0;
        int height = 0;
        CaptionTimelinePair pair;
        CaptionStageRow::State state;
    };
    struct RowsBefore
    {
        qsizetype count = 0;
        int offset = 0;
        std::vector<RowBefore> rows;
    };
    // Whether changes are animated: on screen only; otherwise they apply at once.
    [[nodiscard]] bool animatesChanges() const;
    [[nodiscard]] RowsBefore rowsBefore() const;
    void animateChange(const RowsBefore &before);
    // After rows came or went in an update: the whole list is drawn again, except where rows
    // were appended to a still list that scrolled to its new end and glides there from
    // where it was drawn, which draws again only the rows whose look changed.
    void repaintMovedRows(const std::optional<RowsBefore> &before, bool wasMoving);
    // Where the rows with transitions of their own (`ids`) and the leaving rows are drawn at
    // `at`, in the viewport, with room for their own moves; none when a row is missing.
    [[nodiscard]] std::optional<QRegion> transitionArea(const std::vector<QString> &ids, Clock::time_point at) const;
    // Where the part `content` of the scrolled content is drawn just now, in the viewport:
    // at its place while nothing moves; while rows move, off it by the glide they are drawn
    // at (motionAt), with room for a row's own entrance or exit.
    [[nodiscard]] QRect drawnArea(const QRect &content) const;

    [[nodiscard]] bool isLive() const { return mode.kind == Mode::Kind::live; }
    [[nodiscard]] Clock::time_point now() const { return clock(); }
    [[nodiscard]] bool reduceMotion() const { return ViewEnvironment::of(&q).reduceMotion(); }

    // A mouse wheel reports no phases: its scrolling ends when no notch follows for this long.
    static constexpr int wheelSettleMilliseconds = 150;

    CaptionStageView &q;
    const CaptionStageMetrics metrics;
    // The rows shown without a host's row model; the model views one or the other.
    CaptionRowModel ownRows;
    CaptionStageModel model{ownRows};
    // Taken as a change of the rows begins.
    std::optional<RowsBefore> pendingBefore;
    std::optional<CaptionTimelinePair> pendingLastBefore;
    CaptionStageRow look;
    CaptionStageLayout layout;
    CaptionStageList *list = nullptr;
    PaintedBackdrop backdrop; // of the list's viewport
    CaptionStageJumpButton *jump = nullptr;

    Mode mode = Mode::live(false);
    LanguageCode sourceLanguage = LanguageCode::english;
    LanguageCode targetLanguage = LanguageCode::english;
    QSet<QString> findMatchIDs;
    std::optional<QString> currentFindMatchID;
    bool following = true;
    std::function<void(qint64)> onTimestampTap;
    std::optional<CaptionScrollRequest> scrollRequest;

    // The view's own state for scrolling.
    Clock::time_point ignoresScrollUntil = CaptionReaderScroll::distantPast;
    CaptionScrollPhase scrollPhase = CaptionScrollPhase::idle;
    CaptionReaderScroll readerScroll;

    std::function<Clock::time_point()> clock = [] { return Clock::now(); };
    bool shown = false;
    std::optional<CaptionScrollPosition> lastPosition;
    int measuredWidth = -1;
    std::optional<ResumesFollowingWhenIdle> idleResume;
    QTimer idleTimer;
    QTimer wheelSettle;
    QVariantAnimation spring;
    int springStart = 0;
    std::function<std::optional<int>()> springTarget;
    // The timestamp a press began on, for a tap.
    std::optional<qsizetype> pressedTimestampRow;
    bool measuring = false;
    mutable qint64 paintedRows = 0;
    mutable qint64 layeredRows = 0;

    // The rows' transitions, and the frames that draw them while any runs on screen.
    CaptionStageMotion motion;
    // The instant the rows' transitions are drawn at. A paint of the whole list draws them
    // at the clock's present and makes it this; a frame moves it on. A paint of a part draws
    // them as the rest was drawn, so that a frame can move what is drawn instead of drawing
    // it again.
    mutable Clock::time_point motionAt;
    // The frames, on the motion schedule of the clock every animation of the windows runs on.
    AnimationTicker::Subscription motionFrames;
    OnScreenActivity *moving = nullptr;
    // A tick of the newest row came while the frames run: the next frame draws it.
    bool tickWaitsForFrame = false;
    // The rows' layers, each with what it was drawn for: the rows fading in or out just
    // now, drawn whole; and the rows the live fade still steps or has just stepped to its
    // floor, their texts alone at full strength.
    struct RowLayer
    {
        struct Key
        {
            // What of the pair is drawn.
            qint64 startMs = 0;
            std::optional<QString> source;
            std::optional<QString> translation;
            CaptionStageRow::State state; // without the distance, for the texts alone
            bool textsAlone = false;
            QSizeF size;
            QPointF fraction; // of the row's place off the pixel grid
            qreal scale = 1;
            std::optional<bool> caretShows; // for the live newest row's blinking caret
            Appearance appearance = Appearance::light;
            bool increasedContrast = false;
            bool reduceMotion = false;
            bool onScreen = false;
            friend bool operator==(const Key &, const Key &) = default;
        };
        QString pairID;
        Key key;
        QPoint origin; // of the image, relative to the row's place rounded down
        QImage image;
        // The parts of the image that hold any ink, in its pixels: a row's texts cover
        // little of its box, and only they are laid.
        std::vector<QRect> inked;
    };
    mutable std::vector<RowLayer> rowLayers;
    // How far a row's glyphs may reach past its box, and its outline level's bar past its
    // edge: a row's layer holds this much more on every side, and a part of the margins
    // beside the column further than this from it shows the backdrop alone.
    static constexpr int rowOverhang = 6;
    // Drops the layers of rows out of view, gone, settled at the fade's floor, or (whole
    // rows) no longer fading.
    void dropUnusedLayers() const;

    OnScreenActivity *ticking = nullptr;
    AnimationTicker::Subscription ticks;
    bool ticksOnCaretSchedule = false;
    QDateTime tick = QDateTime::currentDateTimeUtc();

    // Speaking new captions: the newest caption heard (spoken, or present when history
    // came), by its place in the row order, and when the last one was spoken.
    bool announces = false;
    struct HeardCaption
    {
        qint64 startMs = 0;
        QString id;
    };
    std::optional<HeardCaption> heard;
    std::optional<Clock::time_point> lastSpokenAt;
    std::optional<Clock::time_point> pendingSpeechAt;
    QTimer announcementTimer;
    // What the update under way did to the rows.
    qsizetype countBeforeUpdate = 0;
    qsizetype insertedFirst = -1;
    qsizetype insertedLast = -1;
    bool rowsWentInUpdate = false;
    bool resetInUpdate = false;
    bool inUpdate = false;
    bool rowsMovedInUpdate = false;
    // What is drawn is not moved for a scroll after rows came or went in an update: the end
    // of the update either draws the whole list again or glides the rows from where they
    // were drawn, which a move there and straight back would only cost a scroll and a strip
    // drawn again. The pixels such scrolls would have moved what is drawn by.
    int heldDrawnMove = 0;

    // The keyboard's row, by its pair, and whether it shows its ring: from a focus the
    // keyboard brought, or a key that moved it, until the focus leaves.
    std::optional<QString> currentPairID;
    bool currentRowShown = false;
};

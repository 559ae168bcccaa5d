#pragma once

#include "model/LiveOutline.h"

#include <QWidget>

#include <functional>
#include <optional>

class LiveOutlineRowModel;
class CopyButton;
class LiveOutlineRowsView;
class QAbstractItemView;
class QLabel;
class SparklesTitle;
class UpdatedAgoText;

// A live outline as the inspector shows it: the header ("AI outline · Lecture", and the
// legend of a risk outline), "Bringing the summary up to the end…" while a stop wraps up,
// the numbered paragraphs with their tagged points pulled out as rows, the terms, and how
// long ago it was updated. Before the first point, "Points appear here as the session goes
// on." stands in for the paragraphs.
//
// The paragraphs and terms are one list of painted rows (LiveOutlineRowModel) as tall as its
// rows; the host scrolls. A paragraph's header, a point's time stamp and a sentence of the
// prose jump to their point when a jump is given; without one nothing is clickable. Ctrl+C
// copies the text of the row the keyboard is on where it is text to select (a point, a term,
// the prose while its sentences are not links). The point playing now is marked (semibold, the
// accent bar), and rows that arrive slide in. Texts of the outline come from the service and
// are shown as they are: markup and links in them are characters, never followed.
//
// Main thread only.
class LiveOutlineView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveOutlineView)

public:
    using JumpAction = std::function<void(const LiveOutlinePoint &point)>;

    explicit LiveOutlineView(QWidget *parent = nullptr);
    ~LiveOutlineView() override;

    void setOutline(const LiveOutline &outline);
    // None: nothing is clickable, and the times are tertiary.
    void setOnJump(JumpAction onJump);
    void setFinishing(bool finishing);
    void setShowsUpdated(bool showsUpdated);
    // The header's button that copies the outline as Markdown; hidden until asked for.
    void setShowsCopy(bool showsCopy);
    void setCurrentPointID(std::optional<QString> pointID);

    [[nodiscard]] bool hasJump() const { return bool(m_onJump); }
    [[nodiscard]] LiveOutlineRowModel &model() const { return *m_model; }
    [[nodiscard]] QAbstractItemView *rows() const;
    [[nodiscard]] SparklesTitle &title() const { return *m_title; }
    [[nodiscard]] QLabel &legend() const { return *m_legend; }
    [[nodiscard]] QLabel &finishingText() const { return *m_finishing; }
    [[nodiscard]] QLabel &emptyText() const { return *m_empty; }
    // The bottom edge of the paragraphs, in this view; its top when there are none.
    [[nodiscard]] int pointsBottom() const;
    // How far a row that arrived has come in, from 0 to 1 (in place, also for every row
    // while motion is reduced).
    [[nodiscard]] qreal rowAppearance(int row) const;
    // The strength of a row's playing mark, from 0 to 1: it fades as the point playing
    // moves, at once while motion is reduced.
    [[nodiscard]] qreal rowMark(int row) const;
    // Lays the rows out now rather than on the next turn.
    void layoutNow();
    // Jumps to `point` when a jump is given: what a click on it does.
    void jump(const LiveOutlinePoint &point);

Q_SIGNALS:
    void pointsBottomChanged(int bottom);

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyEnvironment();
    void reportPointsBottom();

    LiveOutlineRowModel *m_model;
    SparklesTitle *m_title;
    QLabel *m_legend;
    QLabel *m_finishing;
    QLabel *m_empty;
    LiveOutlineRowsView *m_rows;
    UpdatedAgoText *m_updated;
    JumpAction m_onJump;
    CopyButton *m_copy = nullptr;
    bool m_showsUpdated = false;
    std::optional<int> m_reportedBottom;
};

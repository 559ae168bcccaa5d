#pragma once

#include "kit/PaintedRowListView.h"
#include "model/RecordingInsightResult.h"

#include <QSet>

#include <functional>

class MindMapCollapseTransition;
class MindMapOutlineModel;
class RecordingMindMap;

// A recording's mind map as an indented outline, the rows of MindMapOutlineModel painted
// by a delegate: the guides of the tree in the indentation, a chevron on each node below the
// root that has children (turned down while open), the label, the detail, "3 more topics" on
// a closed node and the time of the node's earliest moment.
//
// A click on the chevron opens or closes its branch, a click on the rest of the row jumps to
// the node's moment. From the keyboard: Up and Down move between rows, Right opens a closed
// node (or moves to its first child), Left closes an open one (or moves to its parent),
// Return and Space jump. The collapse set is the opener's: the view reports the set it wants
// through `collapseChanged` and shows the one it is given, animated: the rows a branch
// uncovers fade in and its chevron turns, along the collapse spring (a short ease under
// Reduce Motion). As tall as its rows; its host scrolls it.
//
// Main thread only.
class MindMapOutlineView final : public PaintedRowListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindMapOutlineView)

public:
    using Jump = std::function<void(const RecordingInsightReference &reference)>;

    explicit MindMapOutlineView(QWidget *parent = nullptr);
    ~MindMapOutlineView() override;

    void setMap(const RecordingMindMap &map, const QSet<QString> &collapsed);
    void setCollapsed(const QSet<QString> &collapsed);
    void setCanPlay(bool canPlay);
    void setJump(Jump jump) { m_jump = std::move(jump); }

    [[nodiscard]] MindMapOutlineModel &outlineModel() const { return *m_model; }
    // Where the chevron of `row` is drawn, in the viewport; empty for a row without one.
    [[nodiscard]] QRect chevronRect(int row) const;

    // How `row` is drawn now: its opacity (a row a branch uncovered fades in) and its
    // chevron's turn in degrees (90 open, 0 closed, between while it turns).
    [[nodiscard]] qreal rowOpacity(int row) const;
    [[nodiscard]] qreal chevronAngle(int row) const;
    [[nodiscard]] MindMapCollapseTransition &collapseTransition() const { return *m_transition; }

    // Opens or closes the branch of `row`, as its chevron does.
    void toggleRow(int row);
    // Jumps to the moment of `row`, when it has one.
    void jumpFrom(int row);

    // Makes the accessibility framework read these views through their rows; idempotent.
    static void installAccessibility();

Q_SIGNALS:
    // The collapse set the user asked for.
    void collapseChanged(const QSet<QString> &collapsed);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // Shows `collapsed` after `shownBefore` (the nodes of the rows before) under `before`.
    void animateFrom(const QSet<QString> &before, const QSet<QString> &shownBefore);
    [[nodiscard]] QSet<QString> shownNodes() const;

    MindMapOutlineModel *m_model;
    Jump m_jump;
    MindMapCollapseTransition *m_transition;
    // What the transition under way shows: the nodes whose rows it uncovered, and those
    // whose chevrons turn, with the collapse set they turn from.
    QSet<QString> m_revealed;
    QSet<QString> m_turning;
    QSet<QString> m_collapsedBefore;
};

#pragma once

#include "insights/MindMapCanvasLayout.h"
#include "model/RecordingInsightResult.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QSet>
#include <QStaticText>
#include <QWidget>

#include <functional>

class CopyButton;
class DelayedCalls;
class QLabel;
class WorkbenchButton;

// The scrolling area of the mind map's canvas: the card tree scaled by the zoom about its
// top-left corner, 32 pt of room on every side, centred while smaller than the area. Only
// the cards and connectors in view are painted, so a pan or a zoom of a large map costs what
// it shows; a pan moves what is already painted and paints only the strip it uncovers, and
// each card's texts are laid out once for the map. The pointer drags the map, the wheel scrolls it, Control with the wheel or a pinch
// zooms; the arrow keys, Page Up and Page Down, Home and End pan it. A click on a card jumps
// to its moment; one on a card's capsule opens or closes its branch. To a screen reader each
// card is an item named by its label and detail, pressed to jump, with Expand or Collapse
// where it has a capsule.
//
// Main thread only.
class MindMapCanvasViewport final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindMapCanvasViewport)

public:
    static constexpr int keyboardStep = 40;

    explicit MindMapCanvasViewport(QWidget *parent = nullptr);
    ~MindMapCanvasViewport() override;

    void setMap(const RecordingMindMap &map, const QSet<QString> &collapsed, bool canPlay);
    void setZoom(double zoom);
    [[nodiscard]] double zoom() const { return m_zoom; }
    [[nodiscard]] const MindMapCanvasLayout &layout() const { return m_layout; }
    [[nodiscard]] bool canPlay() const { return m_canPlay; }

    // Where card `index` of the layout is drawn, in the viewport.
    [[nodiscard]] QRectF cardRect(int index) const;
    [[nodiscard]] QRectF capsuleRect(int index) const;
    // The cards the last paint drew, for tests and benchmarks.
    [[nodiscard]] int paintedCards() const { return m_paintedCards; }

    // What the card of `index` does when pressed or its capsule clicked.
    void pressCard(int index);
    void toggleCard(int index);

    static void installAccessibility();

Q_SIGNALS:
    void jumpRequested(const RecordingInsightReference &reference);
    void toggleRequested(const QString &nodeID);
    // A pinch or Control with the wheel asks to scale the zoom by `factor`.
    void zoomRequested(double factor);
    // The natural size of the tree, whenever it changed.
    void contentMeasured(QSizeF size);
    // The cards came, went or moved.
    void layoutChanged();
    void resized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    void relayout();
    void updateScrollBars();
    // The top-left corner of the scaled tree in the viewport.
    [[nodiscard]] QPointF origin() const;
    // A card's size and its texts laid out at its width, from its top-left corner.
    struct CardFace
    {
        QSizeF size;
        QRectF label;
        QRectF detail;
        QRectF time;
        QStaticText labelText;
        QStaticText detailText;
    };

    [[nodiscard]] const CardFace &cardFace(const RecordingMindMapNode &node, int depth);
    [[nodiscard]] int cardAt(QPointF point, bool *onCapsule) const;
    void paintCard(QPainter &painter, const MindMapCanvasLayout::Card &card, const CardFace &face) const;

    RecordingMindMap m_map;
    QSet<QString> m_collapsed;
    bool m_canPlay = false;
    double m_zoom = 1;
    MindMapCanvasLayout m_layout;
    // The faces of the cards of this map, which collapsing does not change.
    QHash<QString, CardFace> m_cardFaces;
    int m_paintedCards = 0;
    // A drag of the map under way: where it started and the scroll position then.
    std::optional<QPoint> m_dragStart;
    QPoint m_dragScroll;
    bool m_dragged = false;
};

// A recording's mind map on a canvas of its own, the content of its sheet: "Mind map" and
// the insights' title over the copy button and "Done" (Escape); a strip of "Expand all",
// "Collapse all", zoom out, the zoom's percentage (back to actual size), zoom in and "Fit";
// then the viewport. Each opening starts at actual size and fits the map once, when it is
// first measured. Control with "-", "0" and "=" zoom out, to actual size and in.
//
// The collapse set is the opener's, shared with the outline: the canvas reports the set it
// wants through `collapseChanged` and shows the one it is given. Main thread only.
class MindMapCanvasView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MindMapCanvasView)

public:
    using MarkdownSource = std::function<QString()>;

    MindMapCanvasView(const QString &title, MarkdownSource markdown, DelayedCalls *delayedCalls = nullptr,
                      QWidget *parent = nullptr);
    ~MindMapCanvasView() override;

    void setMap(const RecordingMindMap &map, const QSet<QString> &collapsed, bool canPlay);
    void setCollapsed(const QSet<QString> &collapsed);

    [[nodiscard]] double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    void zoomIn();
    void zoomOut();
    void actualSize();
    void fit();

    [[nodiscard]] MindMapCanvasViewport &viewport() const { return *m_viewport; }
    [[nodiscard]] QLabel &titleLabel() const { return *m_title; }
    [[nodiscard]] CopyButton &copyButton() const { return *m_copy; }
    [[nodiscard]] WorkbenchButton &doneButton() const { return *m_done; }
    [[nodiscard]] WorkbenchButton &expandAllButton() const { return *m_expandAll; }
    [[nodiscard]] WorkbenchButton &collapseAllButton() const { return *m_collapseAll; }
    [[nodiscard]] WorkbenchButton &zoomOutButton() const { return *m_zoomOut; }
    [[nodiscard]] WorkbenchButton &actualSizeButton() const { return *m_actualSize; }
    [[nodiscard]] WorkbenchButton &zoomInButton() const { return *m_zoomIn; }
    [[nodiscard]] WorkbenchButton &fitButton() const { return *m_fit; }

Q_SIGNALS:
    void collapseChanged(const QSet<QString> &collapsed);
    void jumpRequested(const RecordingInsightReference &reference);
    void closeRequested();

private:
    void refreshControls();
    void contentMeasured(QSizeF size);
    // The one automatic fit, once both the map and the area it is shown in have a size.
    void fitOnce();

    MindMapCanvasViewport *m_viewport;
    QLabel *m_title;
    CopyButton *m_copy;
    WorkbenchButton *m_done;
    WorkbenchButton *m_expandAll;
    WorkbenchButton *m_collapseAll;
    WorkbenchButton *m_zoomOut;
    WorkbenchButton *m_actualSize;
    WorkbenchButton *m_zoomIn;
    WorkbenchButton *m_fit;
    RecordingMindMap m_map;
    QSet<QString> m_collapsed;
    double m_zoom = 1;
    bool m_hasFitted = false;
    QSizeF m_contentSize;
};

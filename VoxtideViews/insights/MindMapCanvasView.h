#pragma once

#include "insights/MindMapCanvasLayout.h"
#include "model/RecordingInsightResult.h"

#include <QAbstractScrollArea>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPixmap>
#include <QSet>
#include <QStaticText>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class CopyButton;
class DelayedCalls;
class MindMapCollapseTransition;
class QLabel;
class WorkbenchButton;

// The scrolling area of the mind map's canvas: the card tree scaled by the zoom about its
// top-left corner, 32 pt of room on every side, centred while smaller than the area. Only
// the cards and connectors in view are painted, so a pan or a zoom of a large map costs what
// it shows; a pan moves what is already painted and paints only the strip it uncovers. The
// connectors around the view are drawn on the pool into a layer for the zoom shown and for a
// step in and out, and the cards' texts laid out for those zooms between paints, so that a
// step of the zoom copies the one and draws the other. The pointer drags the map, the wheel
// scrolls it, Control with the wheel or a pinch zooms; the arrow keys, Page Up and Page
// Down, Home and End pan it. A click on a card jumps to its moment; one on a card's capsule
// opens or closes its branch, the map fading from how it stood to how it stands along the
// collapse spring (a short ease under Reduce Motion). To a screen reader each card is an
// item named by its label and detail, pressed to jump, with Expand or Collapse where it has a
// capsule.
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
    // Whether the last paint took its connectors from a layer drawn before, and how many
    // layers are being drawn on the pool now; for tests and benchmarks.
    [[nodiscard]] bool paintedConnectorsFromLayer() const { return m_paintedFromLayer; }
    [[nodiscard]] int connectorLayersUnderWay() const { return int(m_layersUnderWay.size()); }
    // The fade of a branch opened or closed; the picture it fades from while it runs.
    [[nodiscard]] MindMapCollapseTransition &collapseTransition() const { return *m_transition; }
    [[nodiscard]] const QPixmap &pictureBefore() const { return m_before; }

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
    // A card's label and detail laid out for drawing at one zoom: text drawn at a scale it
    // was not laid out for is laid out again on every paint.
    struct ZoomedTexts
    {
        double zoom = 0;
        QStaticText label;
        QStaticText detail;
    };
    // A card's size and where its texts lie at its width, from its top-left corner, with the
    // texts laid out for the last zooms it was drawn at (or will be, a step away).
    struct CardFace
    {
        QSizeF size;
        QRectF label;
        QRectF detail;
        QRectF time;
        qreal wrapWidth = 0;
        std::array<ZoomedTexts, 3> zoomed;
    };

    // The connectors of an area drawn once into an image at one zoom, so that a step of the
    // zoom or a pan within it copies them instead of stroking every curve again: stroking
    // the few dozen long curves of a large map costs the main thread several milliseconds.
    struct ConnectorLayer
    {
        double zoom = 0;
        QSize viewportSize;
        // The natural area it holds, and where its top-left pixel lies in the scaled tree.
        QRectF area;
        QPointF scaledTopLeft;
        QImage image;
    };
    // The layer the paint of `shown` (natural) at the current zoom can copy; null when none.
    [[nodiscard]] const ConnectorLayer *layerFor(const QRectF &shown) const;
    // Starts drawing on the pool the layers that the current zoom and a step in or out from
    // it will need around the middle of the view, where it has none yet.
    void prepareConnectorLayers();
    void dropConnectorLayers();
    [[nodiscard]] QPointF originAt(double zoom) const;

    [[nodiscard]] CardFace &cardFace(const RecordingMindMapNode &node, int depth);
    // The face's texts at `zoom`, laid out now unless they were; in place of those of the
    // zoom farthest from `shownZoom` when all its places are taken.
    [[nodiscard]] static const ZoomedTexts &textsAt(CardFace &face, const RecordingMindMapNode &node, int depth,
                                                    double zoom, double shownZoom);
    // Lays out, a slice at a time between paints, the texts of the cards a step of the zoom
    // in or out will show.
    void prepareCardTexts();
    [[nodiscard]] QRectF expectedArea(double zoom) const;
    [[nodiscard]] int cardAt(QPointF point, bool *onCapsule) const;
    void paintCard(QPainter &painter, const MindMapCanvasLayout::Card &card, const CardFace &face,
                   const ZoomedTexts &texts) const;

    RecordingMindMap m_map;
    QSet<QString> m_collapsed;
    bool m_canPlay = false;
    double m_zoom = 1;
    MindMapCanvasLayout m_layout;
    // The faces of the cards of this map, which collapsing does not change.
    QHash<QString, CardFace> m_cardFaces;
    int m_paintedCards = 0;
    MindMapCollapseTransition *m_transition;
    QPixmap m_before;
    bool m_paintedFromLayer = false;
    std::vector<ConnectorLayer> m_layers;
    // The zooms whose layers the pool is drawing, and the count that tells a layer drawn for
    // connectors or colours since replaced.
    QList<double> m_layersUnderWay;
    quint64 m_layerGeneration = 0;
    bool m_layersScheduled = false;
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

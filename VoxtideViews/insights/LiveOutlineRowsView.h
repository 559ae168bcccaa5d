#pragma once

#include "kit/KeyboardFocus.h"
#include "model/LiveOutline.h"

#include <QHash>
#include <QListView>
#include <QPointer>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class LiveOutlineRowModel;
class LiveOutlineView;
class QVariantAnimation;
struct LiveOutlineRowGeometry;

// The painted rows of the paragraphs and terms. Row heights are kept per row and width, so
// that the list lays out again (as a list view does on every insertion) without measuring
// the rows that did not change.
class LiveOutlineRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LiveOutlineRowsView)

public:
    LiveOutlineRowsView(LiveOutlineRowModel &model, LiveOutlineView &owner);
    ~LiveOutlineRowsView() override = default;

    [[nodiscard]] LiveOutlineRowModel &rowModel() const { return m_model; }
    [[nodiscard]] int rowHeight(int row, int width) const;
    // The row laid out at `width`, kept until the row changes.
    [[nodiscard]] const LiveOutlineRowGeometry &rowGeometry(int row, int width) const;
    // The point a click at `at` (in the row) goes to.
    [[nodiscard]] std::optional<LiveOutlinePoint> pointAt(int row, QPointF at) const;
    // The part of a row that plays now: the point of a point row, the sentence of a prose row.
    using CurrentPart = std::optional<qsizetype>;
    [[nodiscard]] CurrentPart currentPart(int row) const;
    [[nodiscard]] bool hasKeyboardFocusRing() const { return m_focusRing.isShown() && hasFocus(); }
    // How far the row has come in, from 0 (just arrived) to 1 (in place).
    [[nodiscard]] qreal appearance(int row) const;
    // The strength of the row's playing mark, from 0 to 1.
    [[nodiscard]] qreal mark(int row) const;

Q_SIGNALS:
    void geometriesUpdated();
    void jumpRequested(const LiveOutlinePoint &point);

protected:
    void updateGeometries() override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool event(QEvent *event) override;

private:
    // Copies what the keyboard's row lets a reader select, if anything.
    void copyCurrentRow();
    // Rows `first` to `last` arrived: they slide and fade in, unless they are the first
    // rows shown or motion is reduced.
    void bringIn(int first, int last);
    // The row's playing mark moves to where the model has it: faded, unless motion is reduced.
    void followMark(int row);
    // The rows playing now, without fading: after rows came, went or were reset.
    void settleMarks();
    // Repaints the rows whose key `matches`, each with `below` more pixels under it.
    void repaintRows(const std::function<bool(const QString &)> &matches, int below);
    void repaintAppearingRows();
    void announceCurrent(int row);

    LiveOutlineRowModel &m_model;
    LiveOutlineView &m_owner;
    struct CachedGeometry
    {
        int width = -1;
        CurrentPart current;
        std::shared_ptr<const LiveOutlineRowGeometry> geometry;
    };
    // By row, following the model's insertions and removals: a list lays every row out again
    // on each insertion, and paints its rows on every scroll; neither measures a row that did
    // not change.
    mutable std::vector<CachedGeometry> m_geometries;
    KeyboardFocusRing m_focusRing;
    // The rows coming in, by key, and how far each has come.
    QHash<QString, qreal> m_appearing;
    QPointer<QVariantAnimation> m_appear;
    // The keys of the rows marked as playing, and the marks fading in or out with their
    // strength now.
    QSet<QString> m_marked;
    QHash<QString, qreal> m_markFading;
    QHash<QString, QPointer<QVariantAnimation>> m_markFades;
};

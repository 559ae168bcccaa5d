#pragma once

#include <QListView>

#include <optional>

class SidebarListModel;
class WorkbenchSidebar;

// The sidebar's scrolling list: the entries of the sidebar's item model painted as the
// shell's rows (only those in view), with the sidebar's highlight as the one selected row.
// A click opens a row or a "Show all" entry, a click on a group header's chevron expands
// or collapses it; the arrow keys and Return go to the sidebar (Return passes on when the
// sidebar does not use it); a right-click or the menu key asks for a row's menu. No focus
// ring is drawn: the highlighted row shows where the keys act.
//
// Main thread only; the model and the sidebar must outlive the view.
class SidebarListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarListView)

public:
    SidebarListView(SidebarListModel &model, WorkbenchSidebar &sidebar, QWidget *parent = nullptr);
    ~SidebarListView() override;

    [[nodiscard]] SidebarListModel &sidebarModel() const { return m_model; }
    [[nodiscard]] WorkbenchSidebar &sidebar() const { return m_sidebar; }

    // What a click on the entry does (a screen reader's press does the same).
    void activateEntry(int row);
    // Flips a group header's expansion.
    void toggleEntry(int row);
    // Where an entry lies in the view's viewport; empty for a row it does not list.
    [[nodiscard]] QRect entryRect(int row) const;

Q_SIGNALS:
    void contextMenuRequested(int row, const QPoint &globalPosition);
    // The entries moved within the viewport (a scroll, a layout, an insertion): what sits
    // over one of them follows.
    void entriesMoved();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void followHighlight();
    // Tells a screen reader of the rows whose highlight or expansion changed.
    void tellStateChanges(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles);

    SidebarListModel &m_model;
    WorkbenchSidebar &m_sidebar;
};

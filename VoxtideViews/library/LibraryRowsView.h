#pragma once

#include "kit/KeyboardFocus.h"

#include <QListView>
#include <QString>

class LibraryListModel;

// The painted rows of a library list (see LibraryListView): one selectable row at a time,
// headers and empty texts passed over by the arrow keys. Asks for a row to be opened on a
// double-click, Return or a screen reader's press, and for its menu on a right-click or the
// menu key.
//
// Main thread only. The model must outlive the view.
class LibraryRowsView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryRowsView)

public:
    explicit LibraryRowsView(LibraryListModel &model, QWidget *parent = nullptr);
    ~LibraryRowsView() override;

    [[nodiscard]] LibraryListModel &libraryModel() const { return m_model; }
    // Asks for `row` to be opened when it is a recording or a note.
    void activateRow(int row);
    [[nodiscard]] bool hasKeyboardFocusRing() const { return m_focusRing.isShown() && hasFocus(); }

    // Where the rows in view are, so that a change of content leaves them in place: the
    // first row in view and how far from the top it starts; none at the very top, where new
    // rows above show.
    struct ScrollAnchor
    {
        QString key;
        int top = 0;
    };
    [[nodiscard]] std::optional<ScrollAnchor> scrollAnchor() const;
    void restoreScrollAnchor(const std::optional<ScrollAnchor> &anchor);

    // Lays out every row now, where the rows beyond the first batch would otherwise be laid
    // out over the next turns of the event loop.
    void layOutEveryRow();
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;

Q_SIGNALS:
    void activateRequested(int row);
    void contextMenuRequested(int row, const QPoint &globalPosition);

protected:
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                     const QList<int> &roles = QList<int>()) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    bool event(QEvent *event) override;
    // The keys move over every row, not only those laid out so far.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;

private:
    [[nodiscard]] bool isItem(const QModelIndex &index) const;

    LibraryListModel &m_model;
    KeyboardFocusRing m_focusRing;
};

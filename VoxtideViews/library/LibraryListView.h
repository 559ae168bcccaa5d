#pragma once

#include "library/LibraryListContent.h"
#include "library/LibraryScreenContent.h"
#include "model/RemoteCourseSpace.h"
#include "workbench/WorkbenchNavigation.h"

#include <QHash>
#include <QPoint>
#include <QWidget>

#include <optional>
#include <vector>

class LibraryEmptyStateView;
class LibraryListModel;
class LibraryRowsView;
class QAbstractItemView;
class QStackedLayout;

// The selectable list the All recordings, All notes, course and search pages share: the
// content's sections with their headers, recording and note rows and empty texts, on the
// page's canvas; or, when the content has an empty state, that state instead of the list.
// A click or the arrow keys select a row; a double-click, Return or a screen reader's press
// opens it. The rows are painted, only those in view.
//
// Main thread only.
class LibraryListView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryListView)

public:
    explicit LibraryListView(QWidget *parent = nullptr);
    ~LibraryListView() override;

    // What to show; the names are those the placement texts look up. Rows keep their
    // identity (LibraryRow::id()) across calls: only rows that changed are repainted, rows
    // are inserted/removed rather than the model reset, and the scroll position stays.
    void setContent(const LibraryScreenContent &content, const std::vector<RemoteCourseSpace> &courseSpaces,
                    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);
    // The same, taking the content over instead of copying it (a large library's rows).
    void setContent(LibraryScreenContent &&content, const std::vector<RemoteCourseSpace> &courseSpaces,
                    const QHash<QString, std::vector<RemoteNotebook>> &notebooksByCourse);
    // The same, laid out already with its names (by the thread that found the rows).
    void setContent(LibraryListContent &&content);
    // The highlighted row; does not emit selectionChanged.
    void setSelection(const std::optional<WorkbenchDetail> &selection);
    [[nodiscard]] std::optional<WorkbenchDetail> selection() const;
    [[nodiscard]] const LibraryScreenContent &content() const;

    // The painted rows and their model, and the empty state's view.
    [[nodiscard]] QAbstractItemView *rows() const;
    [[nodiscard]] LibraryListModel &model() const { return *m_model; }
    [[nodiscard]] LibraryEmptyStateView *emptyStateView() const { return m_emptyState; }
    [[nodiscard]] bool showsEmptyState() const;

Q_SIGNALS:
    // The user's click or arrow keys only.
    void selectionChanged(const std::optional<WorkbenchDetail> &selection);
    // Double-click, Return on the selected row, the row's accessible default action.
    void activated(const WorkbenchDetail &detail);
    // Right-click or the menu key on one row.
    void contextMenuRequested(const WorkbenchDetail &detail, const QPoint &globalPosition);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;

private:
    void applySelection();
    void followUserSelection();

    LibraryListModel *m_model;
    LibraryRowsView *m_rows;
    LibraryEmptyStateView *m_emptyState;
    QStackedLayout *m_stack;
    std::optional<WorkbenchDetail> m_selection;
    bool m_settingSelection = false;
};

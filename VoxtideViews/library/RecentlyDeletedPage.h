#pragma once

#include "foundation/RefreshScheduler.h"
#include "kit/KeyboardFocus.h"
#include "library/TrashedItemActions.h"

#include <QStringList>
#include <QWidget>

#include <QCoroTask>

#include <functional>
#include <optional>

class LibraryEmptyStateView;
class QLabel;
class QStackedLayout;
class TrashedListModel;
class TrashedRowsView;
class WorkbenchWindow;

// The page of the route "Recently deleted": under its title, the deleted courses and
// notebooks, recordings and notes in their sections, each row with its restore and
// permanent-delete controls; or "Nothing in Recently deleted" while nothing is there. Each
// time it comes into view it reloads the deleted courses and notebooks, then the deleted
// notes (a page that goes away drops what is left of that); while it shows, a change in
// which courses and notebooks are deleted reloads the deleted notes, since the notes
// deleted with a course are listed with it. What a row's action does is the caller's.
//
// Main thread only; the window outlives its pages.
class RecentlyDeletedPage final : public QWidget, public FocusHome
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecentlyDeletedPage)

public:
    using PerformAction = std::function<void(const TrashedRowAction &, const LibraryTrashedItem &)>;

    RecentlyDeletedPage(WorkbenchWindow &window, PerformAction perform, QWidget *parent = nullptr);
    ~RecentlyDeletedPage() override;

    [[nodiscard]] QString title() const;
    [[nodiscard]] TrashedRowsView *rows() const { return m_rows; }
    [[nodiscard]] TrashedListModel &listModel() const { return *m_model; }
    [[nodiscard]] LibraryEmptyStateView *emptyStateView() const { return m_emptyState; }
    [[nodiscard]] bool showsEmptyState() const;
    // Runs a queued refresh now (tests).
    void refreshNow();
    [[nodiscard]] QWidget *focusHome() const override;

    // How many reloads of the deleted containers and of the deleted notes the page has seen
    // finish.
    [[nodiscard]] int containerReloads() const { return m_containerReloads; }
    [[nodiscard]] int noteReloads() const { return m_noteReloads; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();
    void scheduleRefresh();
    void libraryChanged();
    void applyAppearance();
    [[nodiscard]] QCoro::Task<void> reloadListings(int visit);
    [[nodiscard]] QCoro::Task<void> reloadTrashedNotes();

    WorkbenchWindow &m_window;
    PerformAction m_perform;
    QLabel *m_title;
    TrashedListModel *m_model;
    TrashedRowsView *m_rows;
    LibraryEmptyStateView *m_emptyState;
    QStackedLayout *m_stack;
    RefreshScheduler *m_refresh;
    bool m_stale = true;
    // Counts the page's comings into view; a reload begun for an earlier one stops.
    int m_visit = 0;
    bool m_shown = false;
    // The ids of the deleted containers as last seen while shown.
    std::optional<QStringList> m_containerIDs;
    int m_containerReloads = 0;
    int m_noteReloads = 0;
};

#pragma once

#include "foundation/RefreshScheduler.h"
#include "kit/KeyboardFocus.h"
#include "library/LibraryListContent.h"
#include "library/LibraryScreenContent.h"
#include "workbench/LibraryRouteTitles.h"

#include <QWidget>

class LibraryListView;
class QHBoxLayout;
class QLabel;
class WorkbenchWindow;

// What the library's list pages share: the page's title (and subtitle) over the library
// list on the canvas. The list's highlighted row is the window's library selection; its
// primary action opens the row's item. A page follows the model's library, notes and
// recordings and the window's navigation, refreshing at most once per turn of the event
// loop, and only while it is shown (a hidden page refreshes as it comes back).
//
// Main thread only; the window outlives its pages.
class LibraryPage : public QWidget, public FocusHome
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LibraryPage)

public:
    ~LibraryPage() override;

    [[nodiscard]] LibraryListView *list() const { return m_list; }
    [[nodiscard]] QString title() const;
    [[nodiscard]] QString subtitle() const;
    // Runs a queued refresh now (tests, and the page coming on screen).
    void refreshNow();
    // The rows, or the message in their place while there are none.
    [[nodiscard]] QWidget *focusHome() const override;

protected:
    explicit LibraryPage(WorkbenchWindow &window, QWidget *parent = nullptr);

    // Reads the model and the navigation and sets the page from them; idempotent.
    virtual void refresh() = 0;
    // Shows `content` under `title`.
    void showContent(const LibraryPageTitle &title, LibraryScreenContent content);
    // The same, laid out already with the place names it was built with.
    void showContent(const LibraryPageTitle &title, LibraryListContent content);
    // The header's trailing end, for a page's own buttons.
    [[nodiscard]] QHBoxLayout &headerTrailing() const { return *m_trailing; }
    [[nodiscard]] WorkbenchWindow &window() const { return m_window; }
    void scheduleRefresh();

    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void runRefresh();
    void selectionChosen(const std::optional<WorkbenchDetail> &selection);
    void openDetail(const WorkbenchDetail &detail);
    void applyAppearance();

    WorkbenchWindow &m_window;
    QLabel *m_title = nullptr;
    QLabel *m_subtitle = nullptr;
    QHBoxLayout *m_trailing = nullptr;
    LibraryListView *m_list = nullptr;
    RefreshScheduler *m_refresh = nullptr;
    bool m_stale = true;
};

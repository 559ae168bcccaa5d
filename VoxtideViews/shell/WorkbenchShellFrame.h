#pragma once

#include "kit/PagesOnFirstUse.h"
#include "workbench/WorkbenchNavigation.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class WorkbenchBannerColumn;
class QSplitter;
class QStackedWidget;

// The columns of a main window: the sidebar, the detail column and the inspector, side by
// side with a hairline between them. The sidebar keeps between 200 and 320 wide (240 to
// begin with), the inspector between 260 and 380 (300), and the detail column takes the
// rest. The detail column holds the banner column on top of the page that the window's
// navigation shows: the top detail page of the path, else the search results while a
// search runs, else the page of the route.
//
// Each place holds what the app installed there, or an empty placeholder on the page
// background until then; installing a page replaces only that placeholder. A page installed
// as a factory is made when it is first shown. Main thread
// only.
class WorkbenchShellFrame final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WorkbenchShellFrame)

public:
    static constexpr int sidebarMinimumWidth = 200;
    static constexpr int sidebarIdealWidth = 240;
    static constexpr int sidebarMaximumWidth = 320;
    static constexpr int inspectorMinimumWidth = 260;
    static constexpr int inspectorIdealWidth = 300;
    static constexpr int inspectorMaximumWidth = 380;

    // Which page the detail column shows.
    struct PageKey final
    {
        enum class Kind {
            route,
            search,
            detail,
        };
        Kind kind = Kind::route;
        WorkbenchRoute::Kind route = WorkbenchRoute::Kind::live;
        WorkbenchDetail::Kind detail = WorkbenchDetail::Kind::recording;

        [[nodiscard]] static PageKey of(const WorkbenchNavigation &navigation);

        friend bool operator==(const PageKey &, const PageKey &) = default;
    };

    // Takes the banner column and puts it on top of the detail column.
    explicit WorkbenchShellFrame(WorkbenchBannerColumn *bannerColumn, QWidget *parent = nullptr);
    ~WorkbenchShellFrame() override;

    // Each takes the widget and deletes what it replaces (a placeholder included).
    void setPage(const PageKey &key, QWidget *page);
    // The page of `key` is made by `factory` when it is first shown or asked for by page(),
    // so that pages the window does not show cost nothing at start.
    using PageFactory = std::function<QWidget *()>;
    void setPageFactory(const PageKey &key, PageFactory factory);
    void setSidebar(QWidget *sidebar);
    void setInspector(QWidget *inspector);

    // Shows the page for `navigation` and the inspector by its flag.
    void showNavigation(const WorkbenchNavigation &navigation);

    [[nodiscard]] QWidget *currentPage() const;
    // Makes the page of `key` if it has not been made yet.
    [[nodiscard]] QWidget *page(const PageKey &key);
    // The page of `key` if it has been made (or installed), else null.
    [[nodiscard]] QWidget *madePage(const PageKey &key) const;
    [[nodiscard]] QWidget *sidebar() const { return m_sidebar; }
    // The banner column with the pages under it.
    [[nodiscard]] QWidget *detailColumn() const { return m_detail; }
    [[nodiscard]] QWidget *inspector() const { return m_inspector; }
    [[nodiscard]] bool isInspectorShown() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    [[nodiscard]] QWidget *pageOrPlaceholder(const PageKey &key);
    [[nodiscard]] static int slot(const PageKey &key);
    void replaceColumn(QPointer<QWidget> &slot, QWidget *column, int index, int minimumWidth, int maximumWidth);

    QSplitter *m_splitter;
    QStackedWidget *m_pages;
    QWidget *m_detail;
    QPointer<QWidget> m_sidebar;
    QPointer<QWidget> m_inspector;
    PagesOnFirstUse m_pageByKey;
    bool m_sizedOnce = false;
};

/*
 * Keeps three columns in a splitter at fixed indices, 0 for the sidebar, 1 for the detail column
 * and 2 for the inspector, and a stack of pages inside the middle one. A navigation is reduced to
 * a page key, the key to an integer place, and the stack shows the widget held at that place, with
 * a placeholder put in first where there is none. Side columns are swapped by index, so the
 * splitter has to hold three widgets before the first swap. The first resize with a real width
 * sets the starting widths.
 */
#include "shell/WorkbenchShellFrame.h"

#include "kit/ViewEnvironment.h"
#include "shell/WorkbenchBannerColumn.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>
#include <QResizeEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// A column's or page's empty place: the page background, nothing else.
class PagePlaceholder final : public QWidget
{
public:
    explicit PagePlaceholder(QWidget *parent = nullptr)
        : QWidget(parent)
    {
        // Qt skips erasing the background for this widget, so paintEvent has to fill the whole
        // rectangle.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), ViewEnvironment::of(this).color(WorkbenchStyle::paperShade()));
    }
};

// The divider between two columns: a hairline, 1 wide, that the user can drag.
class HairlineHandle final : public QSplitterHandle
{
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
        // Laid over the page background, which shows through wherever this shade is translucent.
        painter.fillRect(rect(), environment.color(WorkbenchStyle::faintShade()));
    }
};

class HairlineSplitter final : public QSplitter
{
public:
    explicit HairlineSplitter(QWidget *parent)
        : QSplitter(Qt::Horizontal, parent)
    {
        setHandleWidth(1);
        // A drag stops at a column's minimum width instead of folding it away.
        setChildrenCollapsible(false);
    }

protected:
    QSplitterHandle *createHandle() override { return new HairlineHandle(orientation(), this); }
};

} // namespace

WorkbenchShellFrame::PageKey WorkbenchShellFrame::PageKey::of(const WorkbenchNavigation &navigation)
{
    PageKey key;
    if (!navigation.path.isEmpty()) {
        key.kind = Kind::detail;
        // Only the kind of the last entry goes into the key, so two recordings opened in turn
        // share one page. Fields that a key's kind does not use keep their defaults, which lets
        // equal places compare equal.
        key.detail = navigation.path.last().kind;
    } else if (!navigation.isSearchBlank()) {
        key.kind = Kind::search;
    } else {
        key.kind = Kind::route;
        key.route = navigation.route.kind();
    }
    return key;
}

WorkbenchShellFrame::WorkbenchShellFrame(WorkbenchBannerColumn *bannerColumn, QWidget *parent)
    : QWidget(parent)
    , m_splitter(new HairlineSplitter(this))
    , m_pages(new QStackedWidget)
    , m_detail(new PagePlaceholder)
    , m_pageByKey(*static_cast<QStackedLayout *>(m_pages->layout()))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_splitter);

    auto *detailLayout = new QVBoxLayout(m_detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    detailLayout->addWidget(bannerColumn);
    detailLayout->addWidget(m_pages, 1);

    m_splitter->addWidget(new QWidget);
    m_splitter->addWidget(m_detail);
    m_splitter->addWidget(new QWidget);
    m_splitter->setStretchFactor(0, 0);
    // Width gained or lost by the window goes to the detail column first.
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    setSidebar(nullptr);
    setInspector(nullptr);
    showNavigation(WorkbenchNavigation());
}

WorkbenchShellFrame::~WorkbenchShellFrame() = default;

// Gives each kind of key its own range: a route enumerator of 3 gives 3, search gives 100, a
// detail enumerator of 1 gives 201. Route enumerators must stay below 100 and detail ones must not
// be negative, or two keys would share a page.
int WorkbenchShellFrame::slot(const PageKey &key)
{
    switch (key.kind) {
    case PageKey::Kind::route:
        return static_cast<int>(key.route);
    case PageKey::Kind::search:
        return 100;
    case PageKey::Kind::detail:
        return 200 + static_cast<int>(key.detail);
    }
    return 0;
}

void WorkbenchShellFrame::setPage(const PageKey &key, QWidget *page)
{
    m_pageByKey.setPage(slot(key), page ? page : new PagePlaceholder);
}

void WorkbenchShellFrame::setPageFactory(const PageKey &key, PageFactory factory)
{
    m_pageByKey.setFactory(slot(key), std::move(factory));
}

// Unlike page(), this fills an empty place first, so showNavigation has a widget to show for a key
// with nothing installed.
QWidget *WorkbenchShellFrame::pageOrPlaceholder(const PageKey &key)
{
    const int place = slot(key);
    if (!m_pageByKey.has(place))
        m_pageByKey.setPage(place, new PagePlaceholder);
    return m_pageByKey.page(place);
}

QWidget *WorkbenchShellFrame::page(const PageKey &key)
{
    return m_pageByKey.page(slot(key));
}

QWidget *WorkbenchShellFrame::madePage(const PageKey &key) const
{
    return m_pageByKey.madePage(slot(key));
}

void WorkbenchShellFrame::setSidebar(QWidget *sidebar)
{
    replaceColumn(m_sidebar, sidebar, 0, sidebarMinimumWidth, sidebarMaximumWidth);
}

void WorkbenchShellFrame::setInspector(QWidget *inspector)
{
    // Read before the old inspector is deleted. In the constructor's call there is none yet, so
    // this is false and the placeholder starts hidden.
    const bool shown = isInspectorShown();
    replaceColumn(m_inspector, inspector, 2, inspectorMinimumWidth, inspectorMaximumWidth);
    m_inspector->setVisible(shown);
}

void WorkbenchShellFrame::replaceColumn(QPointer<QWidget> &slot, QWidget *column, int index, int minimumWidth,
                                        int maximumWidth)
{
    QWidget *replacement = column ? column : new PagePlaceholder;
    // The limits sit on the column widget itself and override those it came with.
    replacement->setMinimumWidth(minimumWidth);
    replacement->setMaximumWidth(maximumWidth);
    // The splitter hands the replaced widget back without a parent, so it has to be deleted here.
    QWidget *old = m_splitter->replaceWidget(index, replacement);
    delete old;
    slot = replacement;
}

void WorkbenchShellFrame::showNavigation(const WorkbenchNavigation &navigation)
{
    m_pages->setCurrentWidget(pageOrPlaceholder(PageKey::of(navigation)));
    if (m_inspector && isInspectorShown() != navigation.isInspectorPresented)
        m_inspector->setVisible(navigation.isInspectorPresented);
}

QWidget *WorkbenchShellFrame::currentPage() const
{
    return m_pages->currentWidget();
}

bool WorkbenchShellFrame::isInspectorShown() const
{
    // Tests the explicit hidden flag, not isVisible(), which would be false for as long as the
    // window itself is not on screen.
    return m_inspector && !m_inspector->isHidden();
}

void WorkbenchShellFrame::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_sizedOnce || event->size().width() <= 0)
        return;
    // The ideal widths once the window's width is known; after that the user's.
    m_sizedOnce = true;
    const int handles = 2 * m_splitter->handleWidth();
    // At a width of 1200 with handles 1 wide this gives 1200 - 240 - 300 - 2 = 658; at 500 the
    // result would be -42 and becomes 0.
    const int detail = std::max(0, event->size().width() - sidebarIdealWidth - inspectorIdealWidth - handles);
    m_splitter->setSizes({sidebarIdealWidth, detail, inspectorIdealWidth});
}

#include "settings/SettingsWindow.h"

#include "kit/AccessibleWindow.h"
#include "kit/SymbolIcon.h"
#include "kit/ViewEnvironment.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QProxyStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int symbolSide = 16;
constexpr int tabPadding = 14;
constexpr int tightestTabPadding = 4;
// What Qt puts between a tab's symbol and its title.
constexpr int symbolGap = 4;

// The six tabs side by side within the window's fixed width, centred as a settings window's
// toolbar is: a little less room around each title than the desktop style gives, less again
// where the desktop's font would push the last tab past the window's edge, and no scroll
// buttons, which would hide a pane behind an arrow.
class SettingsTabsStyle final : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_TabBarTabHSpace)
            return paddingToFit(qobject_cast<const QTabBar *>(widget));
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_TabBar_Alignment)
            return Qt::AlignCenter;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    // What is left of the window's width once every tab has its symbol and title, shared
    // out, up to the usual padding.
    [[nodiscard]] int paddingToFit(const QTabBar *bar) const
    {
        if (bar == nullptr || bar->count() == 0)
            return tabPadding;
        int content = 0;
        for (int index = 0; index < bar->count(); ++index)
            content += bar->fontMetrics().horizontalAdvance(bar->tabText(index)) + bar->iconSize().width() + symbolGap +
                       QProxyStyle::pixelMetric(PM_TabBarTabOverlap, nullptr, bar);
        const int spare = (SettingsWindow::windowWidth - content) / bar->count();
        return std::clamp(spare, tightestTabPadding, tabPadding);
    }
};

} // namespace

SettingsWindow::SettingsWindow(SettingsPaneContext context, std::vector<SettingsPaneFactory> panes,
                               DesktopAppearance &desktop, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_context(std::move(context))
    , m_environment(new ViewEnvironment(desktop, this))
    , m_tabs(new QTabWidget)
{
    readAsAccessibleWindow(staticMetaObject);
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(QStringLiteral("Settings"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_environment->install(this);

    std::stable_sort(panes.begin(), panes.end(),
                     [](const SettingsPaneFactory &a, const SettingsPaneFactory &b) { return a.pane < b.pane; });
    m_tabs->setObjectName(QStringLiteral("settings-tabs"));
    m_tabs->setDocumentMode(true);
    m_tabs->tabBar()->setExpanding(false);
    m_tabs->tabBar()->setUsesScrollButtons(false);
    auto *tabsStyle = new SettingsTabsStyle(QString());
    tabsStyle->setParent(m_tabs);
    m_tabs->setStyle(tabsStyle);
    // A style set on a widget stays off its children, and the bar measures its own tabs.
    m_tabs->tabBar()->setStyle(tabsStyle);
    for (const SettingsPaneFactory &factory : panes) {
        QWidget *view = factory.make(m_context);
        view->setObjectName(QStringLiteral("settings-pane-") + rawValue(factory.pane));
        m_tabs->addTab(view, settingsPaneTitle(factory.pane));
        m_panes.push_back(factory.pane);
    }
    paintTabSymbols();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    setFixedWidth(windowWidth);

    connect(m_tabs, &QTabWidget::currentChanged, this, &SettingsWindow::fitSelectedPane);
    connect(m_environment, &ViewEnvironment::changed, this, &SettingsWindow::paintTabSymbols);
    fitSelectedPane();
}

SettingsWindow::~SettingsWindow() = default;

QWidget *SettingsWindow::paneView(SettingsPane pane) const
{
    const auto found = std::find(m_panes.begin(), m_panes.end(), pane);
    return found == m_panes.end() ? nullptr : m_tabs->widget(int(found - m_panes.begin()));
}

void SettingsWindow::showPane(SettingsPane pane)
{
    if (QWidget *view = paneView(pane))
        m_tabs->setCurrentWidget(view);
}

void SettingsWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), m_environment->color(WorkbenchStyle::paperShade()));
}

void SettingsWindow::fitSelectedPane()
{
    // Only the chosen pane counts for the height, so a short pane gives a short window.
    for (int index = 0; index < m_tabs->count(); ++index) {
        QWidget *view = m_tabs->widget(index);
        const bool chosen = index == m_tabs->currentIndex();
        view->setSizePolicy(QSizePolicy::Preferred, chosen ? QSizePolicy::Preferred : QSizePolicy::Ignored);
        view->updateGeometry();
    }
    m_tabs->updateGeometry();
    fitHeight();
}

void SettingsWindow::fitHeight()
{
    if (QWidget *view = m_tabs->currentWidget()) {
        // At the window's one width: a pane's smallest size is for a narrower column, where
        // its notes wrap onto more lines, and would leave a blank band under its last card.
        const int paneHeight = view->hasHeightForWidth() ? view->heightForWidth(windowWidth) : view->sizeHint().height();
        const int height = m_tabs->tabBar()->sizeHint().height() + paneHeight;
        if (height != this->height())
            setFixedHeight(height);
    }
}

bool SettingsWindow::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    // A pane whose rows come or go while it is shown (the account's actions once signed
    // in, a switch's explanation) asks its window for another height.
    if (event->type() == QEvent::LayoutRequest)
        fitHeight();
    return handled;
}

void SettingsWindow::paintTabSymbols()
{
    const QColor tint = m_environment->labelColor(ViewEnvironment::LabelLevel::secondary);
    const qreal scale = devicePixelRatioF();
    for (int index = 0; index < m_tabs->count(); ++index) {
        QPixmap symbol(QSize(symbolSide, symbolSide) * scale);
        symbol.setDevicePixelRatio(scale);
        symbol.fill(Qt::transparent);
        QPainter painter(&symbol);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(0, 0, symbolSide, symbolSide), settingsPaneSymbol(m_panes[std::size_t(index)]),
                          tint);
        painter.end();
        m_tabs->setTabIcon(index, QIcon(symbol));
    }
    m_tabs->setIconSize(QSize(symbolSide, symbolSide));
}

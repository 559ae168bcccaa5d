/*
 * Lays out and paints the main window's fixed-height bar: one row with a leading group, a stretch
 * and a trailing group, where both groups are swapped through a shared helper. The leading slot
 * starts out holding the finishing indicator, which is also tracked on its own so that it can be
 * shown and tinted. The bar reads its own colours from the view environment at each paint, while
 * the indicator's palette is set at construction and again on each environment change.
 */
#include "shell/views/MainWindowToolbar.h"

#include "shell/views/FinishingIndicator.h"
#include "workbench/WorkbenchStyle.h"
#include "workbench/views/TextStyle.h"
#include "workbench/views/ViewEnvironment.h"

#include <QAction>
#include <QHBoxLayout>
#include <QPainter>

namespace {

// What the start and stop button says and explains while a stopped session is wrapped up.
QString finishingText()
{
    return QStringLiteral("Finishing…");
}

QString finishingHelp()
{
    return QStringLiteral("Waiting for the last captions and the AI outline");
}

// The text of a small control.
constexpr int smallControlTextSize = 11;

} // namespace

MainWindowToolbar::MainWindowToolbar(QWidget *parent)
    : QToolBar(parent)
{
    setObjectName(QStringLiteral("mainWindowToolbar"));
    setMovable(false);
    setFloatable(false);
    // NoContextMenu would pass the request on to the parent window; this policy ends it here.
    setContextMenuPolicy(Qt::PreventContextMenu);
    toggleViewAction()->setVisible(false);
    setFixedHeight(barHeight);
    // Qt no longer clears the background first, so paintEvent() has to cover the whole rectangle.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto *bar = new QWidget;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_row = new QHBoxLayout(bar);
    m_row->setContentsMargins(horizontalPadding, 0, horizontalPadding, 0);
    m_row->setSpacing(8);

    auto *leading = new QWidget;
    auto *leadingRow = new QHBoxLayout(leading);
    leadingRow->setContentsMargins(0, 0, 0, 0);
    m_finishing = new FinishingIndicator(finishingText());
    m_finishing->setFont(systemFont(smallControlTextSize));
    m_finishing->setToolTip(finishingHelp());
    m_finishing->setAccessibleName(QStringLiteral("Finishing the recording"));
    m_finishing->hide();
    leadingRow->addWidget(m_finishing);

    m_row->addWidget(leading, 0, Qt::AlignVCenter);
    m_row->addStretch(1);
    // An empty widget holds the trailing place, which keeps the row at three items: leading 0,
    // stretch 1, trailing 2. The setters rely on these indexes.
    m_row->addWidget(new QWidget, 0, Qt::AlignVCenter);
    m_leading = leading;
    m_trailing = m_row->itemAt(2)->widget();
    addWidget(bar);
    applyEnvironment();
}

MainWindowToolbar::~MainWindowToolbar() = default;

void MainWindowToolbar::setLeadingGroup(QWidget *group)
{
    replace(m_leading, group, 0);
}

void MainWindowToolbar::setTrailingGroup(QWidget *group)
{
    replace(m_trailing, group, 2);
}

void MainWindowToolbar::replace(QPointer<QWidget> &slot, QWidget *group, int index)
{
    // A null group becomes an empty widget, so the slot stays filled and the indexes hold.
    QWidget *replacement = group ? group : new QWidget;
    m_row->insertWidget(index, replacement, 0, Qt::AlignVCenter);
    // The old widget has moved to index + 1 by now and leaves the row as it is deleted, along with
    // its children. For the first leading group these include the finishing indicator.
    delete slot;
    slot = replacement;
}

void MainWindowToolbar::setFinishing(bool finishing)
{
    if (m_finishing)
        m_finishing->setVisible(finishing);
}

void MainWindowToolbar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
    painter.fillRect(QRect(0, height() - 1, width(), 1), environment.color(WorkbenchStyle::faintShade()));
}

bool MainWindowToolbar::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        applyEnvironment();
    return QToolBar::event(event);
}

void MainWindowToolbar::applyEnvironment()
{
    // The indicator takes the secondary label colour, as the button it stands in for is
    // tinted while finishing.
    if (!m_finishing)
        return;
    // Works on a copy of the current palette, so the other colour roles stay as they are.
    QPalette palette = m_finishing->palette();
    palette.setColor(QPalette::WindowText,
                     ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    m_finishing->setPalette(palette);
    // The bar's own colours are looked up while painting, so a repaint is enough to renew them.
    update();
}

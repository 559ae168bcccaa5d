#include "kit/WorkbenchSheet.h"

#include "kit/KeyboardFocus.h"
#include "kit/SheetFocusReturn.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QPainter>
#include <QVBoxLayout>

WorkbenchSheet::WorkbenchSheet(QWidget &window, const Layout &layout)
    : WorkbenchSheet(&window, layout)
{
}

WorkbenchSheet::WorkbenchSheet(QWidget *window, const Layout &layout)
    : QDialog(window)
    , m_column(new QVBoxLayout(this))
    , m_alignment(layout.alignment)
{
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_column->setContentsMargins(layout.margin, layout.margin, layout.margin, layout.margin);
    m_column->setSpacing(layout.spacing);
    setMinimumWidth(layout.minimumWidth);
    setMaximumWidth(layout.maximumWidth);
    if (layout.height)
        setFixedHeight(*layout.height);
    applyEnvironment();
    new SheetFocusReturn(*this);
}

WorkbenchSheet::~WorkbenchSheet() = default;

void WorkbenchSheet::addContent(QWidget *content)
{
    m_column->addWidget(content, 0, m_alignment);
    if (!content->windowTitle().isEmpty())
        setWindowTitle(content->windowTitle());
    connect(content, &QWidget::windowTitleChanged, this, [this](const QString &title) {
        if (!title.isEmpty())
            setWindowTitle(title);
    });
}

void WorkbenchSheet::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    giveOpeningFocus(*this);
}

void WorkbenchSheet::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    painter.fillRect(rect(), environment.color(WorkbenchStyle::paperShade()));
    // A hairline edge, so the sheet stands apart from the page of the same colour behind
    // it also where the window system draws no frame.
    painter.setPen(environment.color(WorkbenchStyle::borderShade()));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

bool WorkbenchSheet::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType()) {
        applyEnvironment();
        update();
    }
    const bool handled = QDialog::event(event);
    // A row that laid out anew may want other heights than the sheet last gave it.
    if (event->type() == QEvent::LayoutRequest && m_fitsContent) {
        if (const int needed = contentHeight(); needed != height())
            setFixedHeight(needed);
    }
    return handled;
}

void WorkbenchSheet::applyEnvironment()
{
    // A dialog is a window of its own and does not take its host's palette by itself.
    setPalette(ViewEnvironment::of(this).palette());
}

void WorkbenchSheet::fitHeightToContent()
{
    m_fitsContent = true;
    // A row's own layout keeps the heights it worked out for the texts it had until its row
    // lays out again, a turn later: every layout in the sheet measures its wrapped texts
    // anew, at the width they get now.
    for (QLayout *nested : findChildren<QLayout *>())
        nested->invalidate();
    setFixedHeight(contentHeight());
}

int WorkbenchSheet::contentHeight() const
{
    QLayout *column = layout();
    column->activate();
    return column->hasHeightForWidth() ? column->totalHeightForWidth(width()) : column->totalSizeHint().height();
}

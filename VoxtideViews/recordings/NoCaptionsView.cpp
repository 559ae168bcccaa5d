/*
 * Stacks a painted symbol, a title and a wrapping description in one column and centres it between
 * two equal stretches. The label colours are pushed in by applyColors(), once at construction and
 * again on each environment change event, whereas the symbol looks its colour up whenever it
 * paints.
 */
#include "recordings/NoCaptionsView.h"

#include "kit/SymbolIcon.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

class NoCaptionsView::Symbol final : public QWidget
{
public:
    explicit Symbol(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(symbolSide, symbolSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), u"captions.bubble",
                          ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::secondary));
    }
};

NoCaptionsView::NoCaptionsView(int bottomPadding, QWidget *parent)
    : QWidget(parent)
    , m_symbol(new Symbol(this))
    , m_title(new QLabel(QStringLiteral("No captions"), this))
    , m_description(new QLabel(QStringLiteral("This recording has no synced captions yet."), this))
{
    // Assistive technology gets the same two strings as the labels, copied here once; a later
    // change to a label's text would not reach them.
    setAccessibleName(m_title->text());
    setAccessibleDescription(m_description->text());
    auto *column = new QVBoxLayout(this);
    // The padding takes room from the bottom before the stretches share the rest: in a view 400
    // high with a padding of 80, the column is centred at 160 instead of 200.
    column->setContentsMargins(24, 0, 24, bottomPadding);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(m_symbol, 0, Qt::AlignHCenter);
    column->addSpacing(4);
    column->addWidget(m_title, 0, Qt::AlignHCenter);
    // Across the column, so that it wraps at the column's width and not at a guess of its own.
    column->addWidget(m_description);
    column->addStretch(1);

    m_title->setFont(textStyleFont(TextStyle::title2, QFont::Bold));
    m_title->setTextFormat(Qt::PlainText);
    m_description->setFont(textStyleFont(TextStyle::body));
    m_description->setTextFormat(Qt::PlainText);
    m_description->setWordWrap(true);
    m_description->setAlignment(Qt::AlignHCenter);
    applyColors();
}

NoCaptionsView::~NoCaptionsView() = default;

void NoCaptionsView::applyColors()
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    setTextColor(m_title, environment.labelColor(ViewEnvironment::LabelLevel::primary));
    setTextColor(m_description, environment.labelColor(ViewEnvironment::LabelLevel::secondary));
}

bool NoCaptionsView::event(QEvent *event)
{
    // The event still goes on to QWidget after the colours are renewed.
    if (event->type() == ViewEnvironment::changeEventType())
        applyColors();
    return QWidget::event(event);
}

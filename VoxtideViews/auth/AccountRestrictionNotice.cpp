/*
 * Paints a restriction as an octagon beside wrapped text and reports a height that depends on the
 * width. Text and font changes both end in updateGeometry() and layoutChildren(), so the parent
 * layout asks for new sizes and the two children are placed again within the current one. The
 * mark's side and the gap enter the size calculations and the placement alike, so a change to one
 * has to be made in the other.
 */
#include "auth/AccountRestrictionNotice.h"

#include "kit/AccessibleText.h"
#include "kit/PlainTextLabel.h"
#include "kit/SymbolIcon.h"

#include <QEvent>
#include <QPainter>

namespace {

constexpr auto markSymbol = u"exclamationmark.octagon.fill";
// Between the octagon and the text, as a label puts its icon.
constexpr int markSpacing = 6;

// The octagon, centred on the text's first line, in the text's colour.
class NoticeMark final : public QWidget
{
public:
    explicit NoticeMark(QWidget *parent)
        : QWidget(parent)
    {
        // Decoration: no name, nothing for a screen reader to stop at.
        setAccessibleName(QString());
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolIcon::paint(painter, QRectF(rect()), markSymbol, palette().color(QPalette::WindowText));
    }
};

} // namespace

AccountRestrictionNotice::AccountRestrictionNotice(const AccountRestriction &restriction, QWidget *parent)
    : QWidget(parent)
    , m_restriction(restriction)
    , m_mark(new NoticeMark(this))
    , m_label(new PlainTextLabel(this))
{
    m_label->setWordWrap(true);
    m_label->setTextInteractionFlags(Qt::NoTextInteraction);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setRestriction(restriction);
}

void AccountRestrictionNotice::setRestriction(const AccountRestriction &restriction)
{
    m_restriction = restriction;
    m_label->setText(restriction.titleAndReason());
    setAccessibleNameIfChanged(*this, m_label->text());
    updateGeometry();
    layoutChildren();
}

QString AccountRestrictionNotice::text() const
{
    return m_label->text();
}

void AccountRestrictionNotice::setTextAlignment(Qt::Alignment alignment)
{
    m_label->setAlignment(alignment);
}

int AccountRestrictionNotice::markSide() const
{
    // The resolved font has a pixel size even when the font was set in points, where
    // QFont::pixelSize() would give -1.
    return QFontInfo(font()).pixelSize();
}

bool AccountRestrictionNotice::hasHeightForWidth() const
{
    return true;
}

int AccountRestrictionNotice::heightForWidth(int width) const
{
    // With a 13 px mark, a width of 200 leaves 200 - 13 - 6 = 181 for the text; the floor of 1
    // keeps a very narrow width from going negative.
    const int textWidth = std::max(1, width - markSide() - markSpacing);
    return std::max(fontMetrics().height(), m_label->heightForWidth(textWidth));
}

QSize AccountRestrictionNotice::sizeHint() const
{
    // On one line when there is room for it.
    const int textWidth = fontMetrics().horizontalAdvance(m_label->text()) + 2;
    const int width = markSide() + markSpacing + textWidth;
    return {width, heightForWidth(width)};
}

QSize AccountRestrictionNotice::minimumSizeHint() const
{
    const int width = markSide() + markSpacing + fontMetrics().averageCharWidth() * 12;
    return {width, heightForWidth(width)};
}

void AccountRestrictionNotice::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // The label gets the font before the geometry update, because heightForWidth() measures
        // the text through it.
        m_label->setFont(font());
        updateGeometry();
        layoutChildren();
    }
}

void AccountRestrictionNotice::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

void AccountRestrictionNotice::layoutChildren()
{
    const int side = markSide();
    const int line = fontMetrics().height();
    // A 13 px mark in a 16 px line starts at y = 1, by integer division.
    m_mark->setGeometry(0, (line - side) / 2, side, side);
    const int textLeft = side + markSpacing;
    m_label->setGeometry(textLeft, 0, std::max(1, width() - textLeft), height());
}

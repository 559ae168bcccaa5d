/*
 * Draws a combo box as plain text with a chevron and maps its options to integer tags. The tags
 * travel as the items' user data: addOption() stores them, and the selecting and reading methods
 * look them up there. The width follows the chosen title, so a change of index renews the geometry
 * as well as the picture. sizeHint() and paintEvent() divide the width by the same constants and
 * must change together, or titles would be cut or leave a gap.
 */
#include "settings/SettingsFormMenuPicker.h"

#include "kit/MenuPalette.h"
#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int horizontalPadding = 4;
constexpr int chevronGap = 5;
constexpr int chevronWidth = 7;
constexpr int pickerMinimumHeight = 22;
// A title longer than this is cut with an ellipsis; shorter ones are never cut, the
// row's label wraps instead.
constexpr int maximumTitleWidth = 220;
constexpr qreal chevronHeight = 3.5;

} // namespace

SettingsMenuPicker::SettingsMenuPicker(QWidget *parent)
    : QComboBox(parent)
{
    setFont(textStyleFont(TextStyle::body));
    // Tab gives the picker the focus; a click opens the menu without taking it.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
    // This signal also comes for a programmatic change, so selectTag() resizes the picker too.
    // updateGeometry() makes the parent ask for the new size hint.
    connect(this, &QComboBox::currentIndexChanged, this, [this] {
        updateGeometry();
        update();
    });
}

SettingsMenuPicker::~SettingsMenuPicker() = default;

void SettingsMenuPicker::addOption(const QString &title, int tag)
{
    addItem(title, tag);
}

void SettingsMenuPicker::selectTag(int tag)
{
    // findData() returns -1 for an unknown tag, and setting index -1 clears the choice. Of two
    // options with the same tag the first is selected.
    setCurrentIndex(findData(tag));
}

int SettingsMenuPicker::currentTag() const
{
    // An option tagged -1 could not be told from no choice here.
    return currentIndex() < 0 ? -1 : tagAt(currentIndex());
}

int SettingsMenuPicker::tagAt(int index) const
{
    // An index out of range yields 0, which may also be a real tag, so callers check the index
    // first.
    return itemData(index).toInt();
}

QList<int> SettingsMenuPicker::tags() const
{
    QList<int> out;
    for (int index = 0; index < count(); ++index)
        out.append(tagAt(index));
    return out;
}

QSize SettingsMenuPicker::sizeHint() const
{
    const QFontMetrics metrics = fontMetrics();
    // A title 60 wide gets 61, which makes the picker 8 + 61 + 5 + 7 = 81 wide. paintEvent() takes
    // the other 20 off again and has 61 left, so the title is drawn whole.
    const int title = std::min(metrics.horizontalAdvance(currentText()) + 1, maximumTitleWidth);
    return {2 * horizontalPadding + title + chevronGap + chevronWidth,
            std::max(pickerMinimumHeight, metrics.height() + 4)};
}

QSize SettingsMenuPicker::minimumSizeHint() const
{
    // The same as the hint, so that a layout does not squeeze the title.
    return sizeHint();
}

void SettingsMenuPicker::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = environment.labelColor(isEnabled() ? ViewEnvironment::LabelLevel::primary
                                                    : ViewEnvironment::LabelLevel::tertiary);

    if (view()->isVisible() || m_focusRing.isShown()) {
        // Open or focused from the keyboard: a faint plate, as a menu button shows.
        painter.setPen(Qt::NoPen);
        painter.setBrush(environment.color(WorkbenchStyle::faintShade()));
        painter.drawRoundedRect(QRectF(rect()), 5, 5);
    }
    // Its corners follow the plate's.
    m_focusRing.paint(painter, QRectF(rect()), 4);

    const QRect content = rect().adjusted(horizontalPadding, 0, -horizontalPadding, 0);
    // QRect::right() is the last column inside, hence the 1. In a picker 81 wide the content spans
    // 4 to 76, the chevrons 70 to 76 and the title 4 to 64, with the gap of 5 between them.
    const QRect chevrons(content.right() + 1 - chevronWidth, 0, chevronWidth, height());
    const QRect title(content.left(), 0, content.width() - chevronWidth - chevronGap, height());
    painter.setPen(ink);
    painter.setFont(font());
    painter.drawText(title, Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(currentText(), Qt::ElideRight, title.width()));

    // The up-down chevron: two small chevrons, one above the other, around the middle.
    const qreal middle = height() / 2.0;
    const qreal left = chevrons.left() + 0.5;
    const qreal right = left + chevronWidth - 1;
    const qreal centre = (left + right) / 2;
    QPainterPath marks;
    // At a height of 22 the middle is 11: the upper chevron rises from 9.5 to its tip at 6, the
    // lower one drops from 12.5 to 16.
    marks.moveTo(left, middle - 1.5);
    marks.lineTo(centre, middle - 1.5 - chevronHeight);
    marks.lineTo(right, middle - 1.5);
    marks.moveTo(left, middle + 1.5);
    marks.lineTo(centre, middle + 1.5 + chevronHeight);
    marks.lineTo(right, middle + 1.5);
    painter.setPen(QPen(ink, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(marks);
}

void SettingsMenuPicker::focusInEvent(QFocusEvent *event)
{
    // QComboBox asks for a repaint when the focus changes, and that repaint picks up the ring's
    // new state.
    m_focusRing.focusIn(*event);
    QComboBox::focusInEvent(event);
}

void SettingsMenuPicker::focusOutEvent(QFocusEvent *event)
{
    m_focusRing.focusOut();
    QComboBox::focusOutEvent(event);
}

void SettingsMenuPicker::showPopup()
{
    QComboBox::showPopup();
    setPopupMenuPalette(*this);
}

bool SettingsMenuPicker::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QComboBox::event(event);
}

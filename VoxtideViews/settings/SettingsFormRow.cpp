/*
 * Places a label and a control side by side without a layout and works out the row's height from
 * its width. labelWidth() decides how much the label may take, and both heightForWidth() and
 * place() build on it, so the height a parent reserves fits the wrapping that is drawn. A resize
 * or a child's layout request places the two again. The switch row only wraps such a row around a
 * switch of its own.
 */
#include "settings/SettingsFormRow.h"

#include "settings/SettingsFormStyle.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"

#include <QEvent>
#include <QVBoxLayout>

#include <algorithm>

SettingsRow::SettingsRow(const QString &label, QWidget *control, QWidget *parent)
    : QWidget(parent)
    , m_label(new SettingsFormText(SettingsFormText::Role::label, label, this))
    , m_control(control)
{
    control->setParent(this);
    // A control that already has an accessible name keeps it.
    if (control->accessibleName().isEmpty())
        control->setAccessibleName(label);
    m_label->setBuddy(control);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The row places its two children itself; a change of their sizes reaches it as a
    // layout request.
}

int SettingsRow::labelOneLineWidth() const
{
    return m_label->fontMetrics().horizontalAdvance(m_label->text()) + 1;
}

int SettingsRow::labelWidth(int width) const
{
    constexpr int fullSpace = 2 * SettingsFormStyle::rowSpacing + SettingsFormStyle::rowMinimumFlexibleSpace;
    const int control = m_control->sizeHint().width();
    const int oneLine = labelOneLineWidth();
    // Room for the whole space, or a label too long for one line anyway: the full space.
    // Otherwise the space shrinks, down to the tightest spacing, to keep the label whole.
    if (oneLine + fullSpace + control > width && oneLine + SettingsFormStyle::rowTightestSpacing + control <= width)
        return oneLine;
    // In a row 276 wide with a control of 130, a label of 120 needs 286 with the full space but
    // 254 with the tightest, so it keeps its line. A label of 150 needs 284 even then, so it wraps
    // at 276 - 36 - 130 = 110. With room to spare the label gets all that is left, more than its
    // text needs.
    return std::max(0, width - fullSpace - control);
}

QSize SettingsRow::sizeHint() const
{
    constexpr int fullSpace = 2 * SettingsFormStyle::rowSpacing + SettingsFormStyle::rowMinimumFlexibleSpace;
    const QSize control = m_control->sizeHint();
    const int width = labelOneLineWidth() + fullSpace + control.width();
    // At this width labelWidth() returns just the one-line width, so the hinted height is that of
    // an unwrapped label.
    return {width, heightForWidth(width)};
}

QSize SettingsRow::minimumSizeHint() const
{
    constexpr int fullSpace = 2 * SettingsFormStyle::rowSpacing + SettingsFormStyle::rowMinimumFlexibleSpace;
    const QSize control = m_control->sizeHint();
    return {m_label->minimumSizeHint().width() + fullSpace + control.width(),
            std::max(m_label->minimumSizeHint().height(), control.height())};
}

int SettingsRow::labelHeight(int width) const
{
    const int wrapped = m_label->heightForWidth(labelWidth(width));
    // Qt reports -1 for a widget whose height does not depend on its width; the plain hint stands
    // in then.
    return wrapped > 0 ? wrapped : m_label->sizeHint().height();
}

int SettingsRow::heightForWidth(int width) const
{
    return std::max(labelHeight(width), m_control->sizeHint().height());
}

void SettingsRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

bool SettingsRow::event(QEvent *event)
{
    if (event->type() == QEvent::LayoutRequest) {
        // updateGeometry() passes the change on to the layout above. place() still has to run
        // here, because no resize event follows when the row's own size stays the same.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void SettingsRow::place()
{
    const int label = labelHeight(width());
    // Each child is centred on its own height: in a row 22 high, a label 16 high starts at 3. The
    // control keeps its hinted size and is measured back from the right edge.
    m_label->setGeometry(0, (height() - label) / 2, labelWidth(width()), label);
    const QSize control = m_control->sizeHint();
    m_control->setGeometry(width() - control.width(), (height() - control.height()) / 2, control.width(),
                           control.height());
}

SettingsRow::~SettingsRow() = default;

// m_switch has to stay declared before m_row: members are initialised in the order of their
// declaration, and the row's constructor already reparents the switch it is given.
SettingsSwitchRow::SettingsSwitchRow(const QString &label, QWidget *parent)
    : QWidget(parent)
    , m_switch(new SettingsSwitch)
    , m_row(new SettingsRow(label, m_switch, this))
{
    // The layout carries the inner row's height for width outwards, so a long toggle label can
    // wrap in the card.
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_row);
}

SettingsSwitchRow::~SettingsSwitchRow() = default;

SettingsFormText &SettingsSwitchRow::label() const
{
    return m_row->label();
}

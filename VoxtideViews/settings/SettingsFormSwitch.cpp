#include "settings/SettingsFormSwitch.h"

#include "kit/ViewEnvironment.h"
#include "style/WorkbenchStyle.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal knobInset = 2;

// A screen reader's toggle or press flips the switch as a click does, so that the panes,
// which follow the click, hear it; Qt's own toggle of a button only changes its state.
class SettingsSwitchAccessible final : public QAccessibleWidget
{
public:
    explicit SettingsSwitchAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::CheckBox)
    {
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const auto *button = static_cast<const QAbstractButton *>(widget());
        state.checkable = true;
        state.checked = button->isChecked();
        return state;
    }
    [[nodiscard]] QStringList actionNames() const override { return {toggleAction(), pressAction()}; }
    void doAction(const QString &name) override
    {
        auto *button = static_cast<QAbstractButton *>(widget());
        if ((name == toggleAction() || name == pressAction()) && button->isEnabled())
            button->click();
    }
};

QAccessibleInterface *settingsSwitchAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("SettingsSwitch") && object && object->isWidgetType())
        return new SettingsSwitchAccessible(static_cast<QWidget *>(object));
    return nullptr;
}

} // namespace

SettingsSwitch::SettingsSwitch(QWidget *parent)
    : PaintedButton(parent)
{
    static const bool readable = [] {
        QAccessible::installFactory(&settingsSwitchAccessible);
        return true;
    }();
    (void)readable;
    setCheckable(true);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

SettingsSwitch::~SettingsSwitch() = default;

void SettingsSwitch::paintEvent(QPaintEvent *)
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);

    const QRectF track = QRectF(0, 0, switchWidth, switchHeight).translated((width() - switchWidth) / 2.0,
                                                                             (height() - switchHeight) / 2.0);
    const qreal radius = track.height() / 2;
    if (isChecked()) {
        QColor fill = ViewEnvironment::color(WorkbenchStyle::accent());
        if (isDown())
            fill = fill.darker(115);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(track, radius, radius);
    } else {
        painter.setPen(QPen(environment.color(WorkbenchStyle::faintShade()), 1));
        QColor fill = environment.color(WorkbenchStyle::faintShade());
        if (isDown())
            fill = environment.color(WorkbenchStyle::borderShade());
        painter.setBrush(fill);
        painter.drawRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius - 0.5, radius - 0.5);
    }

    const qreal knobSide = track.height() - 2 * knobInset;
    const qreal knobX = isChecked() ? track.right() - knobInset - knobSide : track.left() + knobInset;
    const QRectF knob(knobX, track.top() + knobInset, knobSide, knobSide);
    // A soft edge below the knob keeps it apart from a white track in the light appearance.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.18f));
    painter.drawEllipse(knob.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    painter.setBrush(ViewEnvironment::color(WorkbenchStyle::glyphWhite()));
    painter.drawEllipse(knob);

    // Inside the track: the switch sits flush with the row's edge, which would cut a ring
    // drawn around it. Its corners follow the track's.
    focusRing().paint(painter, track, std::max<qreal>(0, radius - 1));
}

bool SettingsSwitch::event(QEvent *event)
{
    if (event->type() == ViewEnvironment::changeEventType())
        update();
    return QAbstractButton::event(event);
}

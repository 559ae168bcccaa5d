/*
 * Turns a role into a font, a wrapping rule and palette colours for one settings text. The
 * constructor fixes font and wrapping once, while applyEnvironment() sets the colours there and
 * again whenever event() sees a change that can alter them. textColor() works the colour out from
 * the role at each call, so the label's palette is the one place that keeps it. Headings also need
 * an accessibility factory, which is installed when the first heading is built.
 */
#include "settings/SettingsFormText.h"

#include "kit/TextStyle.h"
#include "kit/ViewEnvironment.h"
#include "settings/SettingsFormStyle.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

TextStyle textStyle(SettingsFormText::Role role)
{
    switch (role) {
    case SettingsFormText::Role::heading:
        return TextStyle::headline;
    case SettingsFormText::Role::label:
        return TextStyle::body;
    case SettingsFormText::Role::note:
    case SettingsFormText::Role::error:
        return TextStyle::caption;
    case SettingsFormText::Role::detail:
        return TextStyle::caption2;
    }
    // Reached only by a value outside the enumerators; with no default case, the compiler can warn
    // when a new role is missing above.
    return TextStyle::body;
}

// A QLabel is static text to assistive technology; a section's heading must be found as
// a heading, which Qt lets only an accessibility factory say.
class HeadingAccessible final : public QAccessibleWidget
{
public:
    explicit HeadingAccessible(QWidget *widget)
        : QAccessibleWidget(widget, QAccessible::Heading)
    {
    }

    // An accessible name set on the label wins over its shown text; kinds other than the name are
    // left to Qt.
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Name) {
            const auto *label = static_cast<const QLabel *>(widget());
            return label->accessibleName().isEmpty() ? label->text() : label->accessibleName();
        }
        return QAccessibleWidget::text(kind);
    }
};

// The cast below rests on the class name matching exactly. A null result, as for a label or note,
// lets Qt go on to its usual interface for a QLabel.
QAccessibleInterface *headingFactory(const QString &className, QObject *object)
{
    if (className != QLatin1StringView(SettingsFormText::staticMetaObject.className()))
        return nullptr;
    auto *text = static_cast<SettingsFormText *>(object);
    return text->role() == SettingsFormText::Role::heading ? new HeadingAccessible(text) : nullptr;
}

void installHeadingFactory()
{
    // A static local is initialised once, so later headings do not install the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&headingFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

SettingsFormText::SettingsFormText(Role role, const QString &text, QWidget *parent)
    : QLabel(parent)
    , m_role(role)
{
    if (role == Role::heading)
        installHeadingFactory();
    // QLabel's default format guesses rich text from the content; fixed to plain, markup inside a
    // name shows as typed.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFont(textStyleFont(textStyle(role)));
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setWordWrap(role != Role::heading);
    setText(text);
    applyEnvironment();
}

SettingsFormText::~SettingsFormText() = default;

QColor SettingsFormText::textColor() const
{
    const ViewEnvironment &environment = ViewEnvironment::of(this);
    switch (m_role) {
    case Role::heading:
    case Role::label:
        return environment.labelColor(ViewEnvironment::LabelLevel::primary);
    case Role::note:
        return environment.color(SettingsFormStyle::sectionNote());
    case Role::error:
        return environment.color(WorkbenchStyle::danger());
    case Role::detail:
        return environment.labelColor(ViewEnvironment::LabelLevel::secondary);
    }
    return environment.labelColor(ViewEnvironment::LabelLevel::primary);
}

bool SettingsFormText::event(QEvent *event)
{
    // A text built without a parent gets its first colours before it is in a window, so being
    // placed in one has to choose them again.
    if (event->type() == ViewEnvironment::changeEventType() || event->type() == QEvent::ParentChange
        || event->type() == QEvent::Polish)
        applyEnvironment();
    return QLabel::event(event);
}

void SettingsFormText::applyEnvironment()
{
    const QColor color = textColor();
    // A disabled section's note still says why it is disabled, so it keeps its grey; the
    // other texts dim with their controls.
    const QColor disabled = m_role == Role::note || m_role == Role::error
                                ? color
                                : ViewEnvironment::of(this).labelColor(ViewEnvironment::LabelLevel::tertiary);
    QPalette palette = this->palette();
    // Skips setPalette() when all three groups already match, so repeated polish or parent events
    // cause no palette change. Comparing only the active colour would miss a change in the
    // disabled one.
    if (palette.color(QPalette::Active, QPalette::WindowText) == color
        && palette.color(QPalette::Inactive, QPalette::WindowText) == color
        && palette.color(QPalette::Disabled, QPalette::WindowText) == disabled)
        return;
    palette.setColor(QPalette::Active, QPalette::WindowText, color);
    palette.setColor(QPalette::Inactive, QPalette::WindowText, color);
    palette.setColor(QPalette::Disabled, QPalette::WindowText, disabled);
    setPalette(palette);
}

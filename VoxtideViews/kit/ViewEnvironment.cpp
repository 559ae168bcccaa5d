#include "kit/ViewEnvironment.h"

#include "workbench/FixedDesktopAppearance.h"

#include <QCoreApplication>
#include <QWidget>

namespace {

constexpr const char *environmentProperty = "voxtideViewEnvironment";

using Shade = WorkbenchStyle::Shade;

// The platform's label greys, as shade pairs (dark first) of the window palette.
const auto labelShade = WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.85}, Shade{0, 0.85});
const auto secondaryLabelShade = WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.55}, Shade{0, 0.5});
const auto tertiaryLabelShade = WorkbenchStyle::AdaptiveColor::shades(Shade{1, 0.25}, Shade{0, 0.26});

} // namespace

ViewEnvironment::ViewEnvironment(DesktopAppearance &desktop, QObject *parent)
    : QObject(parent)
    , m_desktop(desktop)
{
    connect(&m_desktop, &DesktopAppearance::changed, this, &ViewEnvironment::announce);
}

ViewEnvironment::~ViewEnvironment()
{
    if (m_window)
        m_window->setProperty(environmentProperty, QVariant());
}

void ViewEnvironment::setPreferredAppearance(std::optional<Appearance> appearance)
{
    if (m_preferred == appearance)
        return;
    m_preferred = appearance;
    announce();
}

void ViewEnvironment::setWindowOnScreen(bool onScreen)
{
    if (m_windowOnScreen == onScreen)
        return;
    m_windowOnScreen = onScreen;
    announce();
}

Appearance ViewEnvironment::appearance() const
{
    return m_preferred.value_or(m_desktop.appearance());
}

bool ViewEnvironment::reduceMotion() const
{
    return m_desktop.reduceMotion();
}

bool ViewEnvironment::increasedContrast() const
{
    return m_desktop.increasedContrast();
}

QColor ViewEnvironment::color(const WorkbenchStyle::AdaptiveColor &color) const
{
    return ViewEnvironment::color(color.resolved(appearance(), increasedContrast()));
}

QColor ViewEnvironment::color(StyleColor color)
{
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.alpha));
}

QColor ViewEnvironment::labelColor(LabelLevel level) const
{
    switch (level) {
    case LabelLevel::primary:
        return color(labelShade);
    case LabelLevel::secondary:
        return color(secondaryLabelShade);
    case LabelLevel::tertiary:
        return color(tertiaryLabelShade);
    }
    return color(labelShade);
}

QPalette ViewEnvironment::palette() const
{
    const QColor paper = color(WorkbenchStyle::paperShade());
    const QColor label = labelColor(LabelLevel::primary);
    const QColor secondary = labelColor(LabelLevel::secondary);
    const QColor tertiary = labelColor(LabelLevel::tertiary);
    const QColor border = color(WorkbenchStyle::borderShade());
    const QColor faint = color(WorkbenchStyle::faintShade());
    const QColor accent = color(WorkbenchStyle::accent());

    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, paper);
        palette.setColor(group, QPalette::Base, paper);
        palette.setColor(group, QPalette::AlternateBase, faint);
        palette.setColor(group, QPalette::Button, paper);
        palette.setColor(group, QPalette::WindowText, disabled ? tertiary : label);
        palette.setColor(group, QPalette::Text, disabled ? tertiary : label);
        palette.setColor(group, QPalette::ButtonText, disabled ? tertiary : label);
        palette.setColor(group, QPalette::BrightText, paper);
        palette.setColor(group, QPalette::PlaceholderText, tertiary);
        palette.setColor(group, QPalette::ToolTipBase, paper);
        palette.setColor(group, QPalette::ToolTipText, label);
        palette.setColor(group, QPalette::Light, faint);
        palette.setColor(group, QPalette::Midlight, faint);
        palette.setColor(group, QPalette::Mid, border);
        palette.setColor(group, QPalette::Dark, secondary);
        palette.setColor(group, QPalette::Shadow, border);
        palette.setColor(group, QPalette::Highlight, accent);
        palette.setColor(group, QPalette::HighlightedText, color(WorkbenchStyle::glyphWhite()));
        palette.setColor(group, QPalette::Link, accent);
        palette.setColor(group, QPalette::LinkVisited, accent);
    }
    return palette;
}

void ViewEnvironment::install(QWidget *window)
{
    Q_ASSERT(window != nullptr);
    if (m_window && m_window != window)
        m_window->setProperty(environmentProperty, QVariant());
    m_window = window;
    window->setProperty(environmentProperty, QVariant::fromValue(static_cast<QObject *>(this)));
    window->setAutoFillBackground(true);
    announce();
}

const ViewEnvironment &ViewEnvironment::of(const QWidget *widget)
{
    for (const QWidget *w = widget; w != nullptr; w = w->parentWidget()) {
        const QVariant value = w->property(environmentProperty);
        if (auto *environment = qobject_cast<ViewEnvironment *>(value.value<QObject *>()))
            return *environment;
    }
    // Never changes, so nothing ever needs to hear from it.
    static FixedDesktopAppearance defaultDesktop;
    static const ViewEnvironment defaultEnvironment(defaultDesktop);
    return defaultEnvironment;
}

QEvent::Type ViewEnvironment::changeEventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void ViewEnvironment::announce()
{
    if (m_window) {
        m_window->setPalette(palette());
        // Guarded, because a handler may delete widgets below it.
        QList<QPointer<QWidget>> widgets{m_window};
        for (QWidget *child : m_window->findChildren<QWidget *>())
            widgets.append(child);
        for (const QPointer<QWidget> &widget : std::as_const(widgets)) {
            if (widget) {
                QEvent event(changeEventType());
                QCoreApplication::sendEvent(widget, &event);
            }
        }
        m_window->update();
    }
    Q_EMIT changed();
}

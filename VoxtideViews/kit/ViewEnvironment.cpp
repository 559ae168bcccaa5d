#include "kit/ViewEnvironment.h"

#include "style/AnimationTicker.h"
#include "style/FixedDesktopAppearance.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QWidget>

namespace {

// The environment of each window that has one. Every paint asks for its widget's, so the
// walk up to the window costs a hash look-up a level rather than a property look-up by name
// (a search through every property of the widget's classes). The window is held weakly: a
// later widget made where a destroyed one was is not taken for it. Main thread only.
struct InstalledEnvironment
{
    QPointer<const QWidget> window;
    ViewEnvironment *environment = nullptr;
};

QHash<const QWidget *, InstalledEnvironment> &installedEnvironments()
{
    static QHash<const QWidget *, InstalledEnvironment> environments;
    return environments;
}

void forgetEnvironmentOf(const QWidget *window, const ViewEnvironment *environment)
{
    QHash<const QWidget *, InstalledEnvironment> &environments = installedEnvironments();
    const auto found = environments.constFind(window);
    if (found != environments.cend() && found->environment == environment)
        environments.erase(found);
}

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
    forgetEnvironmentOf(m_window.data(), this);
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
    // The desktop style draws a scroll bar's handle, a slider's knob and a popup button in
    // this colour: on the black page of the dark appearance they stand on a raised grey,
    // as the platform's dark controls do, or they would not show at all.
    const QColor raised = isDark() ? QColor(0x3a, 0x3a, 0x3a) : paper;

    QPalette palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const bool disabled = group == QPalette::Disabled;
        palette.setColor(group, QPalette::Window, paper);
        palette.setColor(group, QPalette::Base, paper);
        palette.setColor(group, QPalette::AlternateBase, faint);
        palette.setColor(group, QPalette::Button, raised);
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
    // What moves in our windows (Qt's animations among it) draws on the one frame clock of
    // the process, so that a window repaints once per tick of it.
    AnimationTicker::driveAnimations();
    if (m_window && m_window != window)
        forgetEnvironmentOf(m_window.data(), this);
    m_window = window;
    installedEnvironments().insert(window, InstalledEnvironment{window, this});
    window->setAutoFillBackground(true);
    announce();
}

const ViewEnvironment &ViewEnvironment::of(const QWidget *widget)
{
    const QHash<const QWidget *, InstalledEnvironment> &environments = installedEnvironments();
    if (!environments.isEmpty()) {
        for (const QWidget *w = widget; w != nullptr; w = w->parentWidget()) {
            const auto found = environments.constFind(w);
            if (found != environments.cend() && found->window == w)
                return *found->environment;
        }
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

#pragma once

#include "model/Appearance.h"
#include "style/WorkbenchStyle.h"

#include <QColor>
#include <QEvent>
#include <QObject>
#include <QPalette>
#include <QPointer>

#include <optional>

class DesktopAppearance;
class QWidget;

// What the views of one window read about their surroundings: the appearance to draw
// in, Reduce Motion, Increase Contrast, and whether the window can be seen at all.
// Installed on a window, it is inherited by everything below it, as a view environment
// is: `ViewEnvironment::of(widget)` finds the nearest one up the parent chain.
//
// The appearance is the window's preferred one (the appearance setting; the captions
// window always dark) over the desktop's. The window's palette follows it, so plain Qt
// widgets draw their text in the label colour of the appearance. On every change each
// widget below the window gets a `changeEventType()` event (after the new values can be
// read) and the window repaints.
//
// Main thread only. The desktop appearance must outlive the environment.
class ViewEnvironment final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewEnvironment)

public:
    explicit ViewEnvironment(DesktopAppearance &desktop, QObject *parent = nullptr);
    ~ViewEnvironment() override;

    // None follows the desktop.
    void setPreferredAppearance(std::optional<Appearance> appearance);
    // Fed by the window's on-screen tracking; true until it says otherwise.
    void setWindowOnScreen(bool onScreen);

    [[nodiscard]] Appearance appearance() const;
    [[nodiscard]] bool isDark() const { return appearance() == Appearance::dark; }
    [[nodiscard]] bool reduceMotion() const;
    [[nodiscard]] bool increasedContrast() const;
    [[nodiscard]] bool isWindowOnScreen() const { return m_windowOnScreen; }

    // The platform's text greys: primary for ordinary text, secondary and tertiary for
    // text of less weight.
    enum class LabelLevel {
        primary,
        secondary,
        tertiary,
    };
    [[nodiscard]] QColor labelColor(LabelLevel level) const;

    // An adaptive colour of the styles, resolved for this moment.
    [[nodiscard]] QColor color(const WorkbenchStyle::AdaptiveColor &color) const;
    [[nodiscard]] static QColor color(StyleColor color);

    // The window palette of the appearance: paper behind, label-coloured text, the
    // accent as highlight and link colour.
    [[nodiscard]] QPalette palette() const;

    // Makes `window` and every widget below it read this environment and keeps the
    // window's palette on the appearance; from the first one on, Qt's animations run on the
    // shared frame clock (AnimationTicker::driveAnimations). One window per environment.
    void install(QWidget *window);

    // The environment of the nearest ancestor (or `widget` itself) that has one; where
    // none has, a fixed default: light, standard contrast, motion, on screen.
    [[nodiscard]] static const ViewEnvironment &of(const QWidget *widget);

    // The event a widget below the window receives after any value changed.
    [[nodiscard]] static QEvent::Type changeEventType();

Q_SIGNALS:
    void changed();

private:
    void announce();

    DesktopAppearance &m_desktop;
    std::optional<Appearance> m_preferred;
    bool m_windowOnScreen = true;
    QPointer<QWidget> m_window;
};

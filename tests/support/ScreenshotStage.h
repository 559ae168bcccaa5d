#pragma once

#include "kit/ViewEnvironment.h"
#include "model/Appearance.h"
#include "style/FixedDesktopAppearance.h"

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <memory>

// A window for screenshot tests: it holds the view under test at a fixed size, on a
// desktop appearance the test sets, and writes what it shows as PNG files into the
// build tree's screenshots folder, `<name>-light.png` and `<name>-dark.png`, for a
// person to look at. The images are drawn at twice the size, as on a high-density
// screen, so that small controls can be inspected.
class ScreenshotStage final
{
public:
    explicit ScreenshotStage(QSize size);
    ~ScreenshotStage();
    ScreenshotStage(const ScreenshotStage &) = delete;
    ScreenshotStage &operator=(const ScreenshotStage &) = delete;

    [[nodiscard]] FixedDesktopAppearance &desktop() { return m_desktop; }
    [[nodiscard]] ViewEnvironment &environment() { return *m_environment; }
    [[nodiscard]] QWidget &window() { return *m_window; }

    // Puts `content` into the window (which takes it), placed by `alignment`; without
    // alignment it fills the window.
    void setContent(QWidget *content, Qt::Alignment alignment = Qt::AlignCenter);

    // Shows the window in `appearance`, renders it and writes `<name>-light.png` or
    // `<name>-dark.png`. Returns the image (at twice the window's size).
    QImage shoot(const QString &name, Appearance appearance);
    // Shows the window in `appearance`, then renders `dialog` (a sheet or alert over it)
    // alone and writes it the same way.
    QImage shootOver(QWidget &dialog, const QString &name, Appearance appearance);

    // The colour at a point of the window, in the window's own coordinates.
    [[nodiscard]] static QColor colorAt(const QImage &image, QPointF point);
    // The darkest grey (light appearance) or the lightest (dark) in a rectangle of the
    // window, in the window's own coordinates: where ink was drawn.
    [[nodiscard]] static int strongestInk(const QImage &image, QRectF area, bool dark);

    // Where the files go.
    [[nodiscard]] static QString directory();

    static constexpr qreal scale = 2;

private:
    static void save(const QImage &image, const QString &name, Appearance appearance);

    FixedDesktopAppearance m_desktop;
    std::unique_ptr<QWidget> m_window;
    std::unique_ptr<ViewEnvironment> m_environment;
};

// The appearances every screenshot is taken in, and the name each one's file carries.
inline constexpr Appearance appearances[] = {Appearance::light, Appearance::dark};

[[nodiscard]] inline const char *nameOf(Appearance appearance)
{
    return appearance == Appearance::dark ? "dark" : "light";
}

// Whether a pixel is black, give or take antialiasing.
[[nodiscard]] inline bool isBlack(const QColor &color)
{
    return color.red() < 10 && color.green() < 10 && color.blue() < 10;
}

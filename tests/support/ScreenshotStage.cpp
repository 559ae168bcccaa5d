/*
 * Renders widgets off screen into images at `scale`, saves them as PNG files and reads colours
 * back from them. A shot sets the appearance, shows the window and runs the pending events before
 * it renders, so that the picture has the new layout and style. The two reading helpers take
 * logical coordinates and convert them with the image's own pixel ratio.
 */
#include "ScreenshotStage.h"

#include <QApplication>
#include <QDir>
#include <QVBoxLayout>

#include <algorithm>

ScreenshotStage::ScreenshotStage(QSize size)
    : m_window(std::make_unique<QWidget>())
    , m_environment(std::make_unique<ViewEnvironment>(m_desktop))
{
    m_window->setFixedSize(size);
    m_environment->install(m_window.get());
    auto *layout = new QVBoxLayout(m_window.get());
    layout->setContentsMargins(0, 0, 0, 0);
}

// Members are destroyed in reverse order of declaration, which would take the environment before
// the window, so the window is reset by hand first.
ScreenshotStage::~ScreenshotStage()
{
    // The window's widgets read the environment until they are gone.
    m_window.reset();
}

void ScreenshotStage::setContent(QWidget *content, Qt::Alignment alignment)
{
    m_window->layout()->addWidget(content);
    if (alignment != Qt::Alignment())
        m_window->layout()->setAlignment(content, alignment);
}

QImage ScreenshotStage::shoot(const QString &name, Appearance appearance)
{
    m_desktop.setAppearance(appearance);
    m_window->show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    // A 400 by 300 window gives an 800 by 600 image; the pixel ratio set next lets render() go on
    // working in logical coordinates.
    QImage image((QSizeF(m_window->size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    // A new QImage has uninitialised pixels, and whatever the widget leaves unpainted would show
    // them.
    image.fill(Qt::transparent);
    m_window->render(&image);
    save(image, name, appearance);
    return image;
}

QImage ScreenshotStage::shootOver(QWidget &dialog, const QString &name, Appearance appearance)
{
    m_desktop.setAppearance(appearance);
    m_window->show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();

    QImage image((QSizeF(dialog.size()) * scale).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);
    dialog.render(&image);
    save(image, name, appearance);
    return image;
}

void ScreenshotStage::save(const QImage &image, const QString &name, Appearance appearance)
{
    const QString file = QDir(directory()).filePath(
        name + (appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png")));
    QDir().mkpath(directory());
    image.save(file);
}

QColor ScreenshotStage::colorAt(const QImage &image, QPointF point)
{
    const QPoint pixel = (point * image.devicePixelRatio()).toPoint();
    return image.pixelColor(pixel);
}

int ScreenshotStage::strongestInk(const QImage &image, QRectF area, bool dark)
{
    // Starts at the weakest value for the appearance, so an area wholly outside the image returns
    // 0 for dark and 255 for light.
    int best = dark ? 0 : 255;
    const qreal ratio = image.devicePixelRatio();
    // At ratio 2, an area at (10, 5) of 20 by 10 becomes pixels from (20, 10), 40 by 20, clipped
    // so that pixel() stays within the image.
    const QRect pixels = QRectF(area.topLeft() * ratio, area.size() * ratio).toRect().intersected(image.rect());
    for (int y = pixels.top(); y <= pixels.bottom(); ++y) {
        for (int x = pixels.left(); x <= pixels.right(); ++x) {
            const int level = qGray(image.pixel(x, y));
            best = dark ? std::max(best, level) : std::min(best, level);
        }
    }
    return best;
}

QString ScreenshotStage::directory()
{
    return QStringLiteral(VOXTIDE_SCREENSHOT_DIR);
}

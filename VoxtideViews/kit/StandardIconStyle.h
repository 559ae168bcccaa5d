#pragma once

#include <QProxyStyle>

// The app's style: the platform's own, except for the standard icons that every main window
// builds at once (the extension arrows every toolbar makes in its constructor, the clear
// button of the sidebar's search field). Qt's style
// adds those from PNG files in its resources by name, and reading an image whose format
// comes only from its suffix makes Qt load and ask every image-format plugin installed
// (GIF, JPEG, ICO, SVG, ...) before it falls back to its own PNG reader. Here the same files
// are read as PNG outright, and only when an arrow is first drawn, so that a start loads no
// image-format plugin and decodes no arrow it does not show; the icons are the same pixels.
//
// Set once on the application, before the first window: QApplication::setStyle takes it.
class StandardIconStyle final : public QProxyStyle
{
    Q_OBJECT

public:
    StandardIconStyle();

    [[nodiscard]] QIcon standardIcon(StandardPixmap standardIcon, const QStyleOption *option = nullptr,
                                     const QWidget *widget = nullptr) const override;

    // The image of `path` read as PNG, without asking any image-format plugin; a null
    // pixmap when it is not one.
    [[nodiscard]] static QPixmap readPng(const QString &path);
};

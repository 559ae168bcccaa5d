#include "kit/StandardIconStyle.h"

#include "kit/DeferredIcon.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QStyleOption>

namespace {

const QString commonStyleImages = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");

// The files Qt's common style builds a toolbar's extension arrow or a field's clear button
// from, smallest first.
QStringList iconFiles(QStyle::StandardPixmap which, bool rightToLeft)
{
    if (which == QStyle::SP_LineEditClearButton)
        return {QStringLiteral("cleartext-16.png"), QStringLiteral("cleartext-32.png")};
    if (which == QStyle::SP_ToolBarVerticalExtensionButton)
        return {QStringLiteral("toolbar-ext-v-5.png"), QStringLiteral("toolbar-ext-v-10.png"),
                QStringLiteral("toolbar-ext-v-20.png")};
    const QString stem = rightToLeft ? QStringLiteral("toolbar-ext-h-rtl-") : QStringLiteral("toolbar-ext-h-");
    return {stem + QStringLiteral("8.png"), stem + QStringLiteral("16.png"), stem + QStringLiteral("32.png")};
}

} // namespace

StandardIconStyle::StandardIconStyle() = default;

QIcon StandardIconStyle::standardIcon(StandardPixmap standardIcon, const QStyleOption *option,
                                      const QWidget *widget) const
{
    if (standardIcon != SP_ToolBarHorizontalExtensionButton && standardIcon != SP_ToolBarVerticalExtensionButton
        && standardIcon != SP_LineEditClearButton)
        return QProxyStyle::standardIcon(standardIcon, option, widget);
    // As Qt's style decides it: by the option when there is one, else by the application.
    const bool rightToLeft = option ? option->direction == Qt::RightToLeft : QGuiApplication::isRightToLeft();
    // Read when the icon is first drawn: a toolbar shows its arrow only when its items
    // overflow, a field its clear button only once it holds text, and every toolbar, menu
    // bar and search field asks for them on the way to the window's first frame.
    return deferredIcon([standardIcon, rightToLeft, self = QPointer(const_cast<StandardIconStyle *>(this))] {
        QIcon icon;
        for (const QString &file : iconFiles(standardIcon, rightToLeft)) {
            const QPixmap pixmap = readPng(commonStyleImages + file);
            if (!pixmap.isNull())
                icon.addPixmap(pixmap);
        }
        // Should a later Qt name its files otherwise, its own way is slower but right.
        if (icon.isNull() && self) {
            QStyleOption direction;
            direction.direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
            return self->QProxyStyle::standardIcon(standardIcon, &direction, nullptr);
        }
        return icon;
    });
}

QPixmap StandardIconStyle::readPng(const QString &path)
{
    QImageReader reader(path, "png");
    // With detection on, even a named format is first offered to every plugin.
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

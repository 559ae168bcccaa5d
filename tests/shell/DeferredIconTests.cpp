// An icon made on first use: nothing is drawn until something asks, it is made once for
// every copy, and what it draws is what the icon made at once would have drawn.
#include "kit/DeferredIcon.h"

#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// A two-colour pixmap at twice the density, the kind the menus make for their rows.
QIcon madeAtOnce()
{
    QPixmap pixmap(QSize(32, 32));
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(20, 120, 220));
    painter.setPen(QPen(QColor(200, 40, 40), 1.5));
    painter.drawEllipse(QRectF(1.5, 2.5, 12, 10));
    painter.end();
    return QIcon(pixmap);
}

TEST(DeferredIconTest, IsMadeOnceOnFirstUseForEveryCopy)
{
    int made = 0;
    const QIcon icon = deferredIcon([&] {
        ++made;
        return madeAtOnce();
    });
    const QIcon copy = icon; // shares the making
    EXPECT_FALSE(icon.isNull());
    EXPECT_EQ(made, 0);
    (void)copy.pixmap(QSize(16, 16));
    (void)icon.pixmap(QSize(16, 16), 2.0);
    (void)icon.actualSize(QSize(16, 16));
    EXPECT_EQ(made, 1);
}

struct DeferredPixmapCase
{
    const char *name;
    QSize size;
    qreal scale;
    QIcon::Mode mode;
};

class DeferredIconPixels : public ::testing::TestWithParam<DeferredPixmapCase>
{
};

TEST_P(DeferredIconPixels, AreThoseOfTheIconMadeAtOnce)
{
    const DeferredPixmapCase &c = GetParam();
    const QIcon direct = madeAtOnce();
    const QIcon deferred = deferredIcon(madeAtOnce);

    const QPixmap expected = direct.pixmap(c.size, c.scale, c.mode);
    const QPixmap actual = deferred.pixmap(c.size, c.scale, c.mode);
    EXPECT_EQ(actual.devicePixelRatio(), expected.devicePixelRatio());
    EXPECT_EQ(actual.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied),
              expected.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    EXPECT_EQ(deferred.actualSize(c.size, c.mode), direct.actualSize(c.size, c.mode));

    // Painted through a painter as a menu's style paints it.
    QImage painted(QSize(24, 24) * c.scale, QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(c.scale);
    QImage paintedDirect = painted;
    painted.fill(Qt::white);
    paintedDirect.fill(Qt::white);
    {
        QPainter painter(&painted);
        deferred.paint(&painter, QRect(QPoint(3, 4), c.size), Qt::AlignCenter, c.mode);
    }
    {
        QPainter painter(&paintedDirect);
        direct.paint(&painter, QRect(QPoint(3, 4), c.size), Qt::AlignCenter, c.mode);
    }
    EXPECT_EQ(painted, paintedDirect);
}

INSTANTIATE_TEST_SUITE_P(
    , DeferredIconPixels,
    ::testing::Values(DeferredPixmapCase{"MenuSizeOnAPlainScreen", QSize(16, 16), 1.0, QIcon::Normal},
                      DeferredPixmapCase{"MenuSizeOnADenseScreen", QSize(16, 16), 2.0, QIcon::Normal},
                      DeferredPixmapCase{"DisabledRow", QSize(16, 16), 1.0, QIcon::Disabled},
                      DeferredPixmapCase{"SelectedRowAtAnOddSize", QSize(13, 13), 2.0, QIcon::Selected}),
    [](const ::testing::TestParamInfo<DeferredPixmapCase> &info) { return std::string(info.param.name); });

} // namespace

// The symbols a window reads ahead on a thread of their own: they draw as those read where
// they are painted, whether the thread has read them before the paint or reads them while
// the paint reads them too.

#include "kit/SymbolIcon.h"
#include "kit/SymbolIconReadAhead.h"
#include "support/TestStrings.h"

#include <QImage>
#include <QPainter>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

constexpr int side = 24;

// The symbols side by side, each in its own colour.
QImage paintSymbols(const QStringList &symbols)
{
    QImage image(side * int(symbols.size()), side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < symbols.size(); ++i)
        SymbolIcon::paint(painter, QRectF(i * side, 0, side, side), symbols.at(i), QColor::fromHsv(i * 40, 200, 180));
    return image;
}

} // namespace

TEST(SymbolIconReadAhead, SymbolsReadOnTheirThreadDrawAsThoseReadWherePainted)
{
    const QStringList symbols{s("mic"), s("waveform"), s("sparkles"), s("sidebar.trailing")};
    SymbolIcon::forgetReadSymbols();
    const QImage readWherePainted = paintSymbols(symbols);
    ASSERT_NE(readWherePainted, QImage(readWherePainted.size(), readWherePainted.format()));

    SymbolIcon::forgetReadSymbols();
    {
        SymbolIconReadAhead ahead(symbols);
        ahead.join();
        EXPECT_THAT(SymbolIcon::readSymbols(), testing::UnorderedElementsAreArray(symbols));
    }
    EXPECT_EQ(paintSymbols(symbols), readWherePainted);

    // A paint that comes while the thread reads keeps whichever drawing was read first.
    SymbolIcon::forgetReadSymbols();
    {
        SymbolIconReadAhead racing(symbols);
        EXPECT_EQ(paintSymbols(symbols), readWherePainted);
    }
    EXPECT_THAT(SymbolIcon::readSymbols(), testing::UnorderedElementsAreArray(symbols));
    SymbolIcon::forgetReadSymbols();
}

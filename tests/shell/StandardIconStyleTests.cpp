#include "kit/StandardIconStyle.h"

#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyleOption>

#include <gtest/gtest.h>

namespace {

struct ExtensionArrowCase
{
    const char *name;
    QStyle::StandardPixmap pixmap;
    Qt::LayoutDirection direction;
};

class StandardIconStyleArrows : public ::testing::TestWithParam<ExtensionArrowCase>
{
};

// The style reads the toolbar's extension arrows itself to spare the start the image-format
// plugins; a user must still see the arrows Qt's own style draws, at every size and in
// either writing direction.
TEST_P(StandardIconStyleArrows, DrawsTheSamePixelsAsThePlatformStyle)
{
    StandardIconStyle style;
    QStyleOption option;
    option.direction = GetParam().direction;

    const QIcon ours = style.standardIcon(GetParam().pixmap, &option);
    const QIcon platform = style.baseStyle()->standardIcon(GetParam().pixmap, &option);
    ASSERT_FALSE(ours.isNull());
    ASSERT_FALSE(platform.isNull());
    for (const int side : {5, 8, 10, 16, 20, 32, 48}) {
        const QImage expected = platform.pixmap(QSize(side, side), 1.0).toImage();
        const QImage actual = ours.pixmap(QSize(side, side), 1.0).toImage();
        EXPECT_EQ(actual.size(), expected.size()) << side;
        EXPECT_EQ(actual.convertToFormat(QImage::Format_ARGB32), expected.convertToFormat(QImage::Format_ARGB32))
            << side;
    }
}

INSTANTIATE_TEST_SUITE_P(
    , StandardIconStyleArrows,
    ::testing::Values(ExtensionArrowCase{"Horizontal", QStyle::SP_ToolBarHorizontalExtensionButton, Qt::LeftToRight},
                      ExtensionArrowCase{"HorizontalRightToLeft", QStyle::SP_ToolBarHorizontalExtensionButton,
                                         Qt::RightToLeft},
                      ExtensionArrowCase{"Vertical", QStyle::SP_ToolBarVerticalExtensionButton, Qt::LeftToRight}),
    [](const ::testing::TestParamInfo<ExtensionArrowCase> &info) { return std::string(info.param.name); });

// A file that is no PNG gives no image rather than a wrong one.
TEST(StandardIconStyle, ReadsNothingFromAFileThatIsNoPng)
{
    EXPECT_TRUE(StandardIconStyle::readPng(QStringLiteral(":/no-such-image.png")).isNull());
}

// Without an option the application's writing direction decides, as in Qt's own style.
TEST(StandardIconStyle, FollowsTheApplicationsDirectionWithoutAnOption)
{
    StandardIconStyle style;
    const auto arrow = [&](const QStyle &from) {
        return from.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton).pixmap(QSize(16, 16), 1.0).toImage();
    };
    QGuiApplication::setLayoutDirection(Qt::RightToLeft);
    const QImage ours = arrow(style);
    const QImage platform = arrow(*style.baseStyle());
    QGuiApplication::setLayoutDirection(Qt::LeftToRight);
    EXPECT_EQ(ours, platform);
    EXPECT_NE(ours, arrow(style)) << "the right-to-left arrow is the mirrored one";
}

} // namespace

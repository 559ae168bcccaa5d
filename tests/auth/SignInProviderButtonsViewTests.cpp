// The sign-in provider buttons: their labels, the setup-required state, marks that line
// up, the ring mark's scaling, the pressed fade; with screenshots in light and dark.

#include "auth/SignInProviderButtons.h"
#include "support/ScreenshotStage.h"

#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

constexpr std::array providers{HostedAuthProvider::email, HostedAuthProvider::apple, HostedAuthProvider::microsoft,
                               HostedAuthProvider::google};

TEST(SignInProviderButtonsView, LabelsAndSetupRequired)
{
    struct Case
    {
        HostedAuthProvider provider;
        const char *regular;
        const char *compact;
    };
    const Case cases[] = {
        {HostedAuthProvider::email, "Continue with email", "Email"},
        {HostedAuthProvider::apple, "Continue with Apple", "Apple"},
        {HostedAuthProvider::microsoft, "Continue with Microsoft", "Microsoft"},
        {HostedAuthProvider::google, "Continue with Google", "Google"},
    };
    for (const Case &c : cases) {
        for (const bool enabled : {true, false}) {
            LoginProviderButton regular(c.provider, enabled, false);
            LoginProviderButton compact(c.provider, enabled, true);
            EXPECT_EQ(regular.label()->title(), QString::fromUtf8(c.regular));
            EXPECT_EQ(regular.accessibleName(), QString::fromUtf8(c.regular));
            EXPECT_EQ(compact.label()->title(), QString::fromUtf8(c.compact));
            // Only the regular variant says a provider still needs setting up.
            EXPECT_EQ(regular.label()->showsSetupRequired(), !enabled);
            EXPECT_FALSE(compact.label()->showsSetupRequired());
        }
    }
}

TEST(SignInProviderButtonsView, MarksLineUpAndLongTitlesShrinkThenElide)
{
    ScreenshotStage stage(QSize(300, 60));
    auto *button = new LoginProviderButton(HostedAuthProvider::microsoft, false, false);
    stage.setContent(button, {});
    stage.window().show();

    // Every mark takes the same square at the leading edge, so the titles start together.
    for (const HostedAuthProvider provider : providers) {
        LoginProviderLabel label(provider, true, false);
        label.resize(260, 22);
        EXPECT_EQ(label.layout().mark, QRectF(0, 0, 22, 22));
        EXPECT_EQ(label.layout().title.left(), 32);
    }

    // With room to spare the title keeps its size and "Setup required" sits at the end.
    LoginProviderLabel roomy(HostedAuthProvider::microsoft, false, false);
    roomy.resize(400, 22);
    const LoginProviderLabel::Layout full = roomy.layout();
    EXPECT_EQ(full.titleText, roomy.title());
    EXPECT_EQ(full.setupRequired.right(), 400);
    const int fullSize = full.titleFont.pixelSize();

    // Narrower, the title shrinks but never below 85 %, then is cut short.
    struct Case
    {
        bool compact;
        int width;
        double minimumScale;
    };
    for (const Case &c : {Case{false, 190, 0.85}, Case{false, 150, 0.85}, Case{true, 50, 0.6}}) {
        LoginProviderLabel narrow(HostedAuthProvider::microsoft, false, c.compact);
        narrow.resize(c.width, 22);
        LoginProviderLabel wide(HostedAuthProvider::microsoft, false, c.compact);
        wide.resize(1000, 22);
        const LoginProviderLabel::Layout parts = narrow.layout();
        EXPECT_GE(parts.titleFont.pixelSize(), int(wide.layout().titleFont.pixelSize() * c.minimumScale));
        EXPECT_LE(parts.title.right(), c.width - (c.compact ? 0 : parts.setupRequired.width()));
        EXPECT_LE(QFontMetricsF(parts.titleFont).horizontalAdvance(parts.titleText), parts.title.width() + 0.5);
    }
    LoginProviderLabel tight(HostedAuthProvider::microsoft, true, false);
    tight.resize(100, 22);
    EXPECT_TRUE(tight.layout().titleText.endsWith(QChar(0x2026)));
    EXPECT_LT(tight.layout().titleFont.pixelSize(), fullSize);
}

TEST(SignInProviderButtonsView, RingMarkScalesWithItsSquare)
{
    // The same relative point of two sizes of the mark has the same colour.
    for (const int side : {22, 88}) {
        QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.scale(side / 22.0, side / 22.0);
            LoginProviderMark::paint(painter, QRectF(0, 0, 22, 22), HostedAuthProvider::google, Qt::black);
        }
        auto at = [&](double x, double y) { return image.pixelColor(int(x * side / 22), int(y * side / 22)); };
        // Right arm blue, bottom green, left yellow, top red; the centre is empty.
        EXPECT_EQ(at(18, 11), QColor(66, 133, 244)) << side;
        EXPECT_EQ(at(11, 19), QColor(52, 168, 83)) << side;
        EXPECT_EQ(at(3, 11), QColor(251, 188, 4)) << side;
        EXPECT_EQ(at(11, 3), QColor(233, 66, 53)) << side;
        EXPECT_EQ(at(8, 11).alpha(), 0) << side;
    }
}

TEST(SignInProviderButtonsView, PressedFadesAndScreenshots)
{
    ScreenshotStage stage(QSize(320, 330));
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(10);
    std::vector<LoginProviderButton *> buttons;
    for (const HostedAuthProvider provider : providers) {
        buttons.push_back(new LoginProviderButton(provider, provider != HostedAuthProvider::apple, false));
        column->addWidget(buttons.back());
    }
    auto *row = new QHBoxLayout;
    for (const HostedAuthProvider provider : {HostedAuthProvider::microsoft, HostedAuthProvider::google})
        row->addWidget(new LoginProviderButton(provider, true, true));
    column->addLayout(row);
    column->addStretch();
    stage.setContent(page);

    LoginProviderButton *email = buttons.front();
    QTest::mousePress(email, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(email->drawnOpacity(), 0.78);
    QTest::mouseRelease(email, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(email->drawnOpacity(), 1.0);

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const bool dark = appearance == Appearance::dark;
        const QImage image = stage.shoot(QStringLiteral("sign-in-provider-buttons"), appearance);
        // The button face is the field fill: white in light, black in dark.
        const QPointF inside = email->mapTo(&stage.window(), QPoint(email->width() - 30, 6));
        EXPECT_EQ(ScreenshotStage::colorAt(image, inside).lightness(), dark ? 0 : 255);
        // The four squares keep their colours in both appearances.
        LoginProviderButton *squares = buttons[2];
        const QPoint markCentre = squares->label()->mapTo(&stage.window(), QPoint(11, squares->label()->height() / 2));
        EXPECT_EQ(ScreenshotStage::colorAt(image, markCentre - QPointF(4.6, 4.6)), QColor(242, 80, 34));
        EXPECT_EQ(ScreenshotStage::colorAt(image, markCentre + QPointF(4.6, 4.6)), QColor(255, 185, 0));
    }
}

} // namespace

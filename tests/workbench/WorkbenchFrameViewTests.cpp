/*
 * Runs the reader that reports a window's number, the shell's animation curve and the banner
 * column on real widgets with a real event loop. The reader and the column act on a later turn, so
 * the tests change something, let events run or wait for the animations, and only then look at the
 * result. The column tests share a fixture with two pieces of state, the workspace's error and the
 * library's notice. They set these values, check which banners stand where, and follow a close
 * button back to the value it clears.
 */
#include "kit/ShellAnimation.h"
#include "kit/WorkbenchBanner.h"
#include "library/WorkbenchLibraryState.h"
#include "shell/MainWindowNumberReader.h"
#include "shell/WorkbenchBannerColumn.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/WorkbenchBannerState.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Every report of a reader, in order.
struct Reports
{
    // An empty optional is a report too: it says that no window is shown.
    std::vector<std::optional<qint64>> seen;

    [[nodiscard]] MainWindowNumberReader::Callback callback()
    {
        // The lambda keeps a pointer to this object, so a Reports has to stay in place while a
        // reader can still call it.
        return [this](std::optional<qint64> number) { seen.push_back(number); };
    }
};

} // namespace

TEST(MainWindowNumberReader, ReportsTheShownWindowOnTheNextTurnAndNoneWhenItCloses)
{
    QWidget window;
    Reports reports;
    auto *reader = new MainWindowNumberReader(reports.callback(), &window);
    window.show();
    EXPECT_TRUE(reports.seen.empty()) << "reported on a later turn, not during the show";
    QApplication::processEvents();
    ASSERT_EQ(reports.seen.size(), 1u);
    EXPECT_EQ(reports.seen.back(), static_cast<qint64>(window.winId()));

    window.hide();
    QApplication::processEvents();
    ASSERT_EQ(reports.seen.size(), 2u);
    EXPECT_EQ(reports.seen.back(), std::nullopt);

    // Moved into another shown window: that window's number.
    QWidget other;
    other.show();
    QApplication::processEvents();
    reader->setParent(&other);
    // setParent hides a widget, even one that was visible, so the reader has to be shown again.
    reader->show();
    QApplication::processEvents();
    ASSERT_FALSE(reports.seen.empty());
    // Only the last report is compared, which leaves open how many the move itself brings.
    EXPECT_EQ(reports.seen.back(), static_cast<qint64>(other.winId()));
}

TEST(MainWindowNumberReader, AReaderGoneBeforeTheDeliveryReportsNothingAndTheNewestCallbackIsCalled)
{
    QWidget window;
    Reports first;
    Reports second;
    auto *reader = new MainWindowNumberReader(first.callback(), &window);
    window.show();
    // The callback is replaced while a report is already due, so the test shows that the callback
    // is chosen at delivery and not when the window is shown.
    reader->setOnChange(second.callback());
    QApplication::processEvents();
    EXPECT_TRUE(first.seen.empty());
    ASSERT_EQ(second.seen.size(), 1u);

    Reports gone;
    QWidget another;
    auto *doomed = new MainWindowNumberReader(gone.callback(), &another);
    another.show();
    // Deleted between the show and the next turn, with its report still due. Deleting a child also
    // takes it off its parent, so another won't delete it a second time.
    delete doomed;
    QApplication::processEvents();
    EXPECT_TRUE(gone.seen.empty());
}

TEST(ShellAnimation, ReduceMotionEasesInAndOutForAFifthOfASecondElseASpringWithoutOvershoot)
{
    const ShellAnimation reduced = ShellAnimation::forReduceMotion(true);
    EXPECT_EQ(reduced.durationMs, 200);
    EXPECT_EQ(reduced.curve.type(), QEasingCurve::InOutQuad);

    const ShellAnimation spring = ShellAnimation::forReduceMotion(false);
    // The last check of this test, at progress 0.6, falls at 300 of these 500 ms.
    EXPECT_EQ(spring.durationMs, 500);
    EXPECT_DOUBLE_EQ(spring.curve.valueForProgress(0), 0);
    EXPECT_DOUBLE_EQ(spring.curve.valueForProgress(1), 1);
    qreal previous = 0;
    // A value that doesn't fall from one step to the next and stays at or below 1 has no
    // overshoot. Each step is a hundredth of the duration, 5 ms.
    for (int step = 1; step <= 100; ++step) {
        const qreal value = spring.curve.valueForProgress(step / 100.0);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 1.0);
        previous = value;
    }
    // Most of the way there after the spring's response time of 0.3 s.
    EXPECT_GT(spring.curve.valueForProgress(0.6), 0.95);
}

namespace {

// The column at the top of a 900-wide page.
class BannerColumnTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        column = new WorkbenchBannerColumn(account, library, [this] { library.libraryNotice.set(std::nullopt); });
        layout->addWidget(column);
        // The stretch takes the height left over, so the column stays at the top with only the
        // room it asks for.
        layout->addStretch(1);
        stage.setContent(page, {});
        // Without a shown window, isVisible() would be false for the column whatever it holds.
        stage.window().show();
    }

    // The column's refresh has run and its banners have finished coming in or going.
    [[nodiscard]] ::testing::AssertionResult bannersInPlace() const { return waitForAnimations(*column); }

    [[nodiscard]] int verticalPadding() const { return column->layout()->contentsMargins().top(); }

    // Members are destroyed in reverse order, so account and library outlive the stage and its
    // window. banner refers to state reached through account and has to come after it.
    AccountWorkspace account{SessionAPIClient{}, QStringLiteral("anonymous")};
    WorkbenchBannerState &banner = ModelTestAccess::banner(account);
    WorkbenchLibraryState library;
    ScreenshotStage stage{QSize(900, 260)};
    WorkbenchBannerColumn *column = nullptr;
};

} // namespace

TEST_F(BannerColumnTest, AnEmptyColumnTakesNoRoomAndAnOpenFindBarGetsItsPadding)
{
    ASSERT_TRUE(bannersInPlace());
    EXPECT_TRUE(column->isHidden());
    // A hidden widget can still have a height from earlier, so the height counts only while the
    // column is visible.
    EXPECT_EQ(column->height() * column->isVisible(), 0);

    auto *findBar = new QWidget;
    findBar->setFixedSize(420, 28);
    column->setFindBar(findBar);
    EXPECT_TRUE(column->isHidden()) << "a closed find bar shows nothing";
    column->setFindBarOpen(true);
    ASSERT_TRUE(bannersInPlace());
    EXPECT_TRUE(column->isVisible());
    EXPECT_EQ(verticalPadding(), 12);
    EXPECT_EQ(column->layout()->contentsMargins().left(), 12);
    EXPECT_EQ(findBar->geometry().top(), 12);
}

TEST_F(BannerColumnTest, ErrorNoticeAndFindBarStackInOrderAndEachCloseButtonClearsItsOwn)
{
    auto *findBar = new QWidget;
    findBar->setFixedSize(420, 28);
    column->setFindBar(findBar);
    column->setFindBarOpen(true);
    library.libraryNotice.set(s("Moved to Recently Deleted."));
    banner.bannerError.set(s("Couldn't rename the course."));
    ASSERT_TRUE(bannersInPlace());

    WorkbenchBanner *error = column->errorBanner();
    WorkbenchBanner *notice = column->noticeBanner();
    ASSERT_NE(error, nullptr);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(error->geometry().top(), 12);
    // bottom() of a QRect is top + height − 1, hence the + 1: a banner 36 high at 12 has its
    // bottom() at 47, and the next one starts at 48 plus the spacing.
    EXPECT_EQ(notice->geometry().top(), error->geometry().bottom() + 1 + WorkbenchBannerColumn::spacing);
    EXPECT_EQ(findBar->geometry().top(), notice->geometry().bottom() + 1 + WorkbenchBannerColumn::spacing);
    EXPECT_NEAR(error->geometry().center().x(), 450, 1);
    (void)stage.shoot(s("main-window-banner-column"), Appearance::light);

    QAbstractButton *dismiss = nullptr;
    for (QAbstractButton *button : error->findChildren<QAbstractButton *>())
        if (button->accessibleName() == s("Dismiss error"))
            dismiss = button;
    ASSERT_NE(dismiss, nullptr);
    dismiss->click();
    EXPECT_EQ(banner.bannerError.get(), std::nullopt);
    EXPECT_EQ(library.libraryNotice.get(), s("Moved to Recently Deleted."));
    ASSERT_TRUE(bannersInPlace());
    EXPECT_EQ(column->errorBanner(), nullptr);
    // The same object as before: the notice moves up into the freed place and isn't built anew.
    ASSERT_EQ(column->noticeBanner(), notice);
    EXPECT_EQ(notice->geometry().top(), 12);
}

TEST_F(BannerColumnTest, AMessageThatComesBackWhileItsBannerLeavesKeepsTheBanner)
{
    banner.bannerError.set(s("First"));
    ASSERT_TRUE(bannersInPlace());
    WorkbenchBanner *error = column->errorBanner();
    ASSERT_NE(error, nullptr);
    banner.bannerError.set(std::nullopt);
    // The second message has to arrive while the banner is on its way out. Set any sooner, it
    // could replace the first before the leaving had begun, and the case would go untested.
    ASSERT_TRUE(waitUntil([&] { return error->presence() < 1; })) << "the banner starts to leave";
    banner.bannerError.set(s("Second"));
    ASSERT_TRUE(bannersInPlace());
    EXPECT_EQ(column->errorBanner(), error);
    EXPECT_EQ(error->content().message, s("Second"));
    EXPECT_DOUBLE_EQ(error->presence(), 1);
}

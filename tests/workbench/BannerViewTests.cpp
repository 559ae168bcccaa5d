// The error and notice banners as a person sees them, in both appearances: their texts,
// their buttons and what the buttons ask for; the column that brings them in. The PNGs land
// in the build's screenshots folder.

#include "kit/AccessibilityAnnouncement.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchBanner.h"
#include "library/WorkbenchLibraryState.h"
#include "shell/WorkbenchBannerColumn.h"
#include "style/WorkbenchStyle.h"
#include "support/AccessibilityEventLog.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"
#include "workspace/ModelTestAccess.h"
#include "workspace/WorkbenchBannerState.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <gtest/gtest.h>

namespace {

// The banner's buttons that can be seen, by what assistive technology calls them.
QStringList visibleButtons(const QWidget &banner)
{
    QStringList names;
    for (const QAbstractButton *button : banner.findChildren<QAbstractButton *>()) {
        if (button->isVisible())
            names.append(button->accessibleName());
    }
    return names;
}

QAbstractButton *button(const QWidget &banner, const QString &accessibleName)
{
    for (QAbstractButton *button : banner.findChildren<QAbstractButton *>()) {
        if (button->accessibleName() == accessibleName)
            return button;
    }
    return nullptr;
}

// The stage as a page's banner column: 12 around, the banner centred at the top.
struct BannerStage
{
    explicit BannerStage(WorkbenchBanner *banner, QSize size = {900, 130})
        : stage(size)
        , banner(banner)
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(banner, 0, Qt::AlignHCenter | Qt::AlignTop);
        layout->addStretch(1);
        stage.setContent(column, {});
    }

    ScreenshotStage stage;
    WorkbenchBanner *banner;
};

TEST(BannerView, PermissionErrorOffersTheSettings)
{
    const QString message = s("Microphone permission denied");
    BannerStage page(new WorkbenchErrorBanner(message));
    WorkbenchBanner &banner = *page.banner;
    QSignalSpy dismissals(&banner, &WorkbenchBanner::dismissRequested);
    QSignalSpy settings(&banner, &WorkbenchBanner::openSettingsRequested);

    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = page.stage.shoot(s("banner-error-permission"), appearance);

        EXPECT_EQ(banner.accessibleName(), s("Error: Microphone permission denied"));
        EXPECT_EQ(visibleButtons(banner), (QStringList{s("Open Settings"), s("Dismiss error")}));
        // A short message still gives the card its full width, centred on the page.
        EXPECT_EQ(banner.width(), WorkbenchBanner::maximumBannerWidth);
        EXPECT_EQ(banner.x() + banner.width() / 2, page.stage.window().width() / 2);
        EXPECT_EQ(banner.y(), 12);

        // The card is a grey of the appearance, unlike the page around it.
        const QColor around = ScreenshotStage::colorAt(image, {5, 5});
        const QColor card = ScreenshotStage::colorAt(image, banner.geometry().center());
        EXPECT_NE(card, around);
        EXPECT_EQ(card.lightness() < 128, appearance == Appearance::dark);
    }

    QAbstractButton *openSettings = button(banner, s("Open Settings"));
    ASSERT_NE(openSettings, nullptr);
    EXPECT_EQ(openSettings->text(), s("Open Settings"));
    QTest::mouseClick(openSettings, Qt::LeftButton);
    ASSERT_EQ(settings.size(), 1);
    EXPECT_EQ(settings.first().first().toUrl(),
              QUrl(s("x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone")));

    QAbstractButton *dismiss = button(banner, s("Dismiss error"));
    ASSERT_NE(dismiss, nullptr);
    EXPECT_EQ(dismiss->toolTip(), s("Dismiss"));
    QTest::mouseClick(dismiss, Qt::LeftButton);
    EXPECT_EQ(dismissals.size(), 1);
}

// An error that asks for an account leads to the sign-in: a "Sign in" button, named for a
// screen reader, that asks the column's window for it. Other errors do not offer it.
TEST(BannerView, AnErrorThatAsksForAnAccountLeadsToTheSignIn)
{
    const struct
    {
        QString message;
        QStringList buttons;
    } cases[] = {
        {s("Sign in with your Cognito account to use the service"), {s("Sign in"), s("Dismiss error")}},
        {s("Sign in to use this."), {s("Sign in"), s("Dismiss error")}},
        {s("API request failed (500): "), {s("Dismiss error")}},
    };
    AccountWorkspace account(SessionAPIClient{}, s("anonymous"));
    WorkbenchBannerState &state = ModelTestAccess::banner(account);
    WorkbenchLibraryState library;
    WorkbenchBannerColumn column(account, library, [] {});
    column.resize(900, 130);
    column.show();
    QSignalSpy signIns(&column, &WorkbenchBannerColumn::signInRequested);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        state.bannerError.set(c.message);
        column.refresh();
        QCoreApplication::processEvents(); // a banner added to the shown column shows on the next turn
        WorkbenchBanner *banner = column.errorBanner();
        ASSERT_NE(banner, nullptr);
        EXPECT_EQ(visibleButtons(*banner), c.buttons);
        if (QAbstractButton *signIn = button(*banner, s("Sign in")); signIn && signIn->isVisible()) {
            EXPECT_EQ(signIn->text(), s("Sign in"));
            const qsizetype before = signIns.size();
            QTest::mouseClick(signIn, Qt::LeftButton);
            EXPECT_EQ(signIns.size(), before + 1);
        }
    }
    EXPECT_EQ(signIns.size(), 2);

    BannerStage page(new WorkbenchErrorBanner(s("Sign in with your Cognito account to use the service")));
    for (const Appearance appearance : appearances)
        page.stage.shoot(s("banner-error-sign-in"), appearance);
}

TEST(BannerView, LongErrorsStopAtThreeLinesAndKeepTheirMarkup)
{
    const QString message = s("Could not save \"<b>Week 3</b>\": ")
                            + s("the server answered with a very long explanation that goes on and on ").repeated(6);
    BannerStage page(new WorkbenchErrorBanner(message), {900, 150});
    WorkbenchBanner &banner = *page.banner;

    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        page.stage.shoot(s("banner-error-long"), appearance);
        EXPECT_EQ(visibleButtons(banner), QStringList{s("Dismiss error")});
        EXPECT_EQ(banner.toolTip(), QString());
        const int line = QFontMetrics(textStyleFont(TextStyle::body)).height();
        EXPECT_EQ(banner.height(), 12 + 3 * line + 12) << "three lines and the padding";
    }
    // The whole message, tags and all, is the tooltip of the text.
    bool found = false;
    for (const QWidget *child : banner.findChildren<QWidget *>())
        found = found || child->toolTip() == message;
    EXPECT_TRUE(found);
}

// A screen reader hears the message as far as it is shown: a 100 kB error is cut to its
// three lines there too, and read out whole once it is short enough to show whole.
TEST(BannerView, AnOverlongErrorIsNamedAsFarAsItIsShown)
{
    const QString message = s("Upload failed: ") + s("the storage refused the part again ").repeated(3000);
    ASSERT_GT(message.size(), 100000);
    BannerStage page(new WorkbenchErrorBanner(message), {900, 150});
    WorkbenchErrorBanner &banner = static_cast<WorkbenchErrorBanner &>(*page.banner);
    page.stage.shoot(s("banner-error-overlong"), Appearance::light);

    const QString name = banner.accessibleName();
    ASSERT_TRUE(name.startsWith(s("Error: Upload failed: the storage refused"))) << name.left(80).toStdString();
    EXPECT_TRUE(name.endsWith(QChar(0x2026))) << "cut where the third line ends";
    EXPECT_LT(name.size(), 400);
    // The text's own name is the same three lines, not the message.
    bool textNamed = false;
    for (const QWidget *child : banner.findChildren<QWidget *>())
        textNamed = textNamed || child->accessibleName() == name.mid(7);
    EXPECT_TRUE(textNamed);

    // Narrower, three lines hold less, and the name follows.
    page.stage.window().setFixedSize(520, 150);
    ASSERT_TRUE(QTest::qWaitFor([&] { return banner.accessibleName().size() < name.size(); }, 5000));
    EXPECT_TRUE(banner.accessibleName().endsWith(QChar(0x2026)));

    banner.setMessage(s("Upload failed."));
    EXPECT_EQ(banner.accessibleName(), s("Error: Upload failed."));
}

TEST(BannerView, NarrowPagesWrapTheMessageAndGrowTheCard)
{
    BannerStage page(new LibraryNoticeBanner(s("Week 3 was moved to Recently Deleted together with its notes and recordings.")),
                     {420, 110});
    const int line = QFontMetrics(textStyleFont(TextStyle::body)).height();
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        page.stage.shoot(s("banner-notice-narrow"), appearance);
        EXPECT_EQ(page.banner->width(), 420 - 2 * 12);
        EXPECT_EQ(page.banner->height(), 12 + 2 * line + 12);
    }
}

TEST(BannerView, NoticeHasNoSettingsAndNoLabelOfItsOwn)
{
    BannerStage page(new LibraryNoticeBanner(s("Moved \"Week 3\" to Recently Deleted.")));
    WorkbenchBanner &banner = *page.banner;
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        page.stage.shoot(s("banner-notice"), appearance);
        EXPECT_EQ(visibleButtons(banner), QStringList{s("Dismiss")});
        EXPECT_EQ(banner.accessibleName(), QString());
    }
    // Even a notice that speaks of permissions never leads to the settings.
    static_cast<LibraryNoticeBanner &>(banner).setMessage(s("Permission denied for this course."));
    EXPECT_EQ(visibleButtons(banner), QStringList{s("Dismiss")});
}

TEST(BannerView, AnAbsentBannerDrawsNothing)
{
    BannerStage page(new WorkbenchErrorBanner(s("The network connection was lost.")));
    page.banner->setPresence(0);
    const QImage image = page.stage.shoot(s("banner-error-absent"), Appearance::light);
    EXPECT_EQ(ScreenshotStage::colorAt(image, page.banner->geometry().center()),
              ScreenshotStage::colorAt(image, {5, 5}));
    page.banner->setPresence(1);
    EXPECT_EQ(page.banner->graphicsEffect(), nullptr);
}

// A screen reader hears each banner once as it comes, wherever the focus is, and again only
// when it says something else or comes back.
TEST(BannerColumnView, EachBannerIsReadOutOnceAsItComesAndAgainOnlyWithOtherText)
{
    AccountWorkspace account(SessionAPIClient{}, s("anonymous"));
    WorkbenchBannerState &banner = ModelTestAccess::banner(account);
    WorkbenchLibraryState library;
    WorkbenchBannerColumn column(account, library, [&library] { library.libraryNotice.set(std::nullopt); });
    column.show();
    AccessibilityEventLog log;
    const struct
    {
        const char *what;
        std::optional<QString> error;
        std::optional<QString> notice;
        QStringList said;
    } steps[] = {
        {"an error comes", s("Network lost"), std::nullopt, {s("Error: Network lost")}},
        {"a refresh with the same error", s("Network lost"), std::nullopt, {s("Error: Network lost")}},
        {"a notice joins it", s("Network lost"), s("Week 3 was moved to Recently Deleted."),
         {s("Error: Network lost"), s("Week 3 was moved to Recently Deleted.")}},
        {"the error changes", s("Quota reached"), s("Week 3 was moved to Recently Deleted."),
         {s("Error: Network lost"), s("Week 3 was moved to Recently Deleted."), s("Error: Quota reached")}},
        {"both go", std::nullopt, std::nullopt,
         {s("Error: Network lost"), s("Week 3 was moved to Recently Deleted."), s("Error: Quota reached")}},
        {"the error comes back", s("Quota reached"), std::nullopt,
         {s("Error: Network lost"), s("Week 3 was moved to Recently Deleted."), s("Error: Quota reached"),
          s("Error: Quota reached")}},
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.what);
        banner.bannerError.set(step.error);
        library.libraryNotice.set(step.notice);
        column.refresh();
        EXPECT_EQ(log.announced(&column), step.said);
    }

    // A notice posted again with the same text is a new notice, and is read out again.
    QStringList said = log.announced(&column);
    library.postLibraryNotice(s("Week 3 was moved to Recently Deleted."));
    column.refresh();
    said.append(s("Week 3 was moved to Recently Deleted."));
    EXPECT_EQ(log.announced(&column), said);
    library.postLibraryNotice(s("Week 3 was moved to Recently Deleted."));
    column.refresh();
    column.refresh();
    said.append(s("Week 3 was moved to Recently Deleted."));
    EXPECT_EQ(log.announced(&column), said) << "once per notice, not per refresh";
}

TEST(BannerColumnView, ARefreshWhileABannerComesInLetsItComeOnInsteadOfStartingOver)
{
    AccountWorkspace account(SessionAPIClient{}, s("anonymous"));
    WorkbenchBannerState &banner = ModelTestAccess::banner(account);
    WorkbenchLibraryState library;
    WorkbenchBannerColumn column(account, library, [&library] { library.libraryNotice.set(std::nullopt); });
    column.show();
    banner.bannerError.set(s("Network lost"));
    column.refresh();
    QPointer<QVariantAnimation> entry = column.findChild<QVariantAnimation *>();
    ASSERT_TRUE(entry);
    ASSERT_TRUE(waitUntil([&] { return entry && entry->currentTime() > 0; }));
    const int reached = entry->currentTime();

    column.refresh();
    column.refresh();

    ASSERT_TRUE(entry) << "the entry under way goes on";
    EXPECT_GE(entry->currentTime(), reached);
    EXPECT_EQ(column.findChildren<QVariantAnimation *>().size(), 1);
}

} // namespace

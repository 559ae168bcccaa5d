// The update-required screen and what a check for updates found, as a student sees them:
// their texts, buttons and the addresses they open, in light and dark.

#include "app/UpdatePageAddress.h"
#include "kit/PlainTextLabel.h"
#include "kit/WorkbenchButton.h"
#include "shell/UpdateCheckDialog.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"
#include "workbench/UpdateRequiredOverlay.h"

#include <QList>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Only the link varies. The code and message are fixed, so demand("").message gives the expected
// text whatever link a test put on screen.
ClientUpdateRequired demand(const char *url)
{
    return {s("client_update_required"), s("This version of Voxtide is no longer supported. Please update to continue."),
            QUrl(s(url))};
}

// Stands in for the main window around the overlay: a link the overlay opens lands in opened and a
// requested check raises checks, so no browser or network is involved. Both callbacks capture
// this, so a scene has to stay where it was built; the tests make each one as a local.
struct UpdateScreenScene
{
    ScreenshotStage stage{QSize(980, 680)};
    QList<QUrl> opened;
    int checks = 0;
    UpdateRequiredOverlay *screen = new UpdateRequiredOverlay([this](const QUrl &url) { opened.append(url); },
                                                              [this] { ++checks; });

    // Laid over the whole window, as the main window lays it.
    UpdateScreenScene() { stage.setContent(screen, Qt::Alignment()); }

    // Titles come in the order of buttons(), which the tests also lean on when they take front()
    // as the update button and back() as the check.
    QStringList buttonTitles() const
    {
        QStringList titles;
        for (const WorkbenchButton *button : screen->buttons())
            titles << button->text();
        return titles;
    }
};

// A result that offers 1.2.0 to a build at 1.0.0. Only the page address varies, so
// offered("").offer->notes is the expected notes text for any page. The notes span three lines, so
// lost line breaks would show up in the comparison.
UpdateCheckResult offered(const char *pageUrl)
{
    return UpdateCheckResult::available(
        s("1.0.0"), UpdateFeedItem{s("1.2.0"), s("1.2"), s("Voxtide 1.2"),
                                   s("New\nCaptions follow the lecturer's slides.\nNotes sync faster on slow networks."),
                                   QUrl(s(pageUrl))});
}

} // namespace

TEST(UpdateRequiredScreen, ShowsTheTitleTheServicesMessageAndTheWaysToUpdate)
{
    UpdateScreenScene scene;
    scene.screen->setScreen(UpdateRequiredScreen::make(demand("https://voxtide.example/download"), true));
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.stage.shoot(s("update-required"), appearance);
        // The overlay fills the stage, so a point near the corner, away from the centred column,
        // has to be the plain background: pure black in dark, pure white in light.
        EXPECT_EQ(ScreenshotStage::colorAt(image, QPointF(20, 20)),
                  appearance == Appearance::dark ? QColor(Qt::black) : QColor(Qt::white))
            << "nothing of the window shows through";
    }
    EXPECT_EQ(scene.screen->title(), s("Update required / 需要更新"));
    // The column takes its full width in a wide window, so the title stays on one line and
    // the message wraps only where it has to.
    const QList<PlainTextLabel *> texts = scene.screen->findChildren<PlainTextLabel *>();
    // Fatal, because texts[0] and texts[1] are read next. The checks count on findChildren giving
    // the title first and the message second.
    ASSERT_GE(texts.size(), 2);
    EXPECT_EQ(texts[1]->text(), demand("").message);
    EXPECT_EQ(texts[1]->width(), UpdateRequiredOverlay::maximumWidth);
    EXPECT_LT(texts[0]->height(), 2 * texts[0]->fontMetrics().lineSpacing()) << "the title on one line";
    EXPECT_EQ(scene.screen->accessibleName(), s("Update required / 需要更新"));
    EXPECT_EQ(scene.screen->message(), demand("").message);
    EXPECT_EQ(scene.buttonTitles(), (QStringList{s("Update / 更新"), s("Check for Updates")}));
    EXPECT_EQ(scene.screen->buttons().front()->objectName(), s("update-required-update"));
    EXPECT_EQ(scene.screen->buttons().front()->style(), WorkbenchButton::Style::primary);
    EXPECT_EQ(scene.screen->buttons().back()->style(), WorkbenchButton::Style::secondary);
    EXPECT_TRUE(scene.screen->buttons().front()->hasFocus()) << "Space updates at once";

    // The check button is clicked first and must only raise the count; the list compared below
    // then holds exactly one address, so neither click may open anything extra.
    scene.screen->buttons().back()->click();
    EXPECT_EQ(scene.checks, 1);
    scene.screen->buttons().front()->click();
    EXPECT_EQ(scene.opened, QList<QUrl>{QUrl(s("https://voxtide.example/download"))});
    EXPECT_EQ(scene.screen->refusal(), QString());

    // The store edition, which does not update itself, offers the link alone.
    scene.screen->setScreen(UpdateRequiredScreen::make(demand("https://voxtide.example/store"), false));
    // The same overlay is given a second screen here, so this also shows that setScreen drops the
    // earlier check button from buttons() instead of adding to the old row.
    EXPECT_EQ(scene.buttonTitles(), QStringList{s("Update / 更新")});
}

TEST(UpdateRequiredScreen, OpensOnlyAnHttpsLinkAndSaysWhyOtherwise)
{
    // Plain http, a local file, a script, the app's own scheme and no address at all. A fresh
    // scene for each link keeps one link's refusal from passing for the next one's.
    for (const char *link : {"http://voxtide.example/download", "file:///etc/passwd", "javascript:alert(1)",
                             "voxtide://recording/x", ""}) {
        UpdateScreenScene scene;
        scene.screen->setScreen(UpdateRequiredScreen::make(demand(link), true));
        scene.stage.shoot(s("update-required-refused"), Appearance::light);
        scene.screen->buttons().front()->click();
        EXPECT_TRUE(scene.opened.isEmpty()) << link << " was opened";
        EXPECT_FALSE(scene.screen->refusal().isEmpty()) << link;
        // The refusal is dereferenced, so a link added to the list must be one that
        // UpdatePageAddress refuses. The wording is compared with that function's own answer, not
        // with a fixed text.
        EXPECT_EQ(scene.screen->refusal(), *UpdatePageAddress::refusal(QUrl(s(link)))) << link;
    }
}

TEST(UpdateCheckDialog, OffersTheNewerReleaseWithItsNotesAndOpensItsHttpsPage)
{
    ScreenshotStage stage{QSize(980, 680)};
    QList<QUrl> opened;
    // The dialogs in this loop are only pictured and read, never clicked, so opened is still empty
    // when the dialog below is used.
    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        UpdateCheckDialog dialog(&stage.window(), offered("https://voxtide.example/download"),
                                 [&opened](const QUrl &url) { opened.append(url); });
        stage.shootOver(dialog, s("update-offered"), appearance);
        ASSERT_NE(dialog.notes(), nullptr);
        EXPECT_EQ(dialog.notes()->text(), offered("").offer->notes);
        // With Qt::PlainText any markup in a feed's notes is shown as typed characters and is not
        // interpreted.
        EXPECT_EQ(dialog.notes()->textFormat(), Qt::PlainText);
        EXPECT_EQ(dialog.accessibleName(), s("A new version of Voxtide is available!"));
    }
    UpdateCheckDialog dialog(&stage.window(), offered("https://voxtide.example/download"),
                             [&opened](const QUrl &url) { opened.append(url); });
    // show() returns at once, where exec() would wait in its own event loop and the click below
    // would never be reached.
    dialog.show();
    ASSERT_NE(dialog.downloadButton(), nullptr);
    dialog.downloadButton()->click();
    EXPECT_EQ(opened, QList<QUrl>{QUrl(s("https://voxtide.example/download"))});
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST(UpdateCheckDialog, RefusesAPageThatIsNotHttpsAndStaysOpenSayingWhy)
{
    ScreenshotStage stage{QSize(980, 680)};
    for (const char *page : {"http://voxtide.example/download", "file:///tmp/voxtide.deb", ""}) {
        QList<QUrl> opened;
        UpdateCheckDialog dialog(&stage.window(), offered(page), [&opened](const QUrl &url) { opened.append(url); });
        dialog.show();
        // The dialog must be seen open before the click; otherwise the last check could not tell
        // staying open from never having appeared.
        ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
        dialog.downloadButton()->click();
        EXPECT_TRUE(opened.isEmpty()) << page << " was opened";
        EXPECT_EQ(dialog.refusal(), *UpdatePageAddress::refusal(QUrl(s(page)))) << page;
        EXPECT_TRUE(dialog.isVisible()) << page;
    }
}

TEST(UpdateCheckDialog, SaysWhenThisBuildIsTheNewestOrTheCheckFailed)
{
    ScreenshotStage stage{QSize(980, 680)};
    const struct
    {
        const char *name;
        UpdateCheckResult result;
    } cases[] = {
        {"update-up-to-date", UpdateCheckResult::upToDate(s("1.0.0"))},
        {"update-check-failed",
         UpdateCheckResult::failed(s("1.0.0"), s("The update feed is not well-formed XML (line 3: Premature end of document.)."))},
    };
    for (const auto &c : cases) {
        // No callback is passed: neither result carries a release, so there is no download button
        // that could call it.
        UpdateCheckDialog dialog(&stage.window(), c.result, {});
        stage.shootOver(dialog, s(c.name), Appearance::light);
        EXPECT_EQ(dialog.windowTitle(), c.result.title());
        // Both accessors answer null when there is nothing to offer, so callers have to check them
        // before use.
        EXPECT_EQ(dialog.downloadButton(), nullptr) << c.name;
        EXPECT_EQ(dialog.notes(), nullptr) << c.name;
        // Looked up by object name, so renaming the label in the dialog breaks this test. The text
        // must be the result's own message, passed on unchanged.
        const auto *message = dialog.findChild<PlainTextLabel *>(s("update-check-message"));
        ASSERT_NE(message, nullptr);
        EXPECT_EQ(message->text(), c.result.message());
    }
}

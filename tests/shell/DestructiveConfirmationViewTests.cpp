// The alert that confirms quitting or stopping from the menus: the same drawing as the
// window's own "Stop the recording?", modal to the whole application, answering once.

#include "kit/DestructiveConfirmation.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchStyle.h"
#include "support/EventLoopWaits.h"
#include "support/ScreenshotStage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Both strings are handed to the alert and compared with what it shows, so the wording can change
// here alone.
const QString quitQuestion = QStringLiteral("Stop the recording and quit?");
const QString quitTitle = QStringLiteral("Stop and Quit");

// Holds the window the alert is asked over and records its answer. The callback keeps a pointer to
// the scene, so the scene has to live until the alert has answered.
struct ConfirmationScene
{
    ScreenshotStage stage{QSize(520, 200)};
    // Stays empty until the callback runs, which keeps "not answered yet" apart from "answered
    // no".
    std::optional<bool> answer;
    // Counts the calls, since a second answer with the same value would not show in the field
    // above.
    int answers = 0;

    DestructiveConfirmation *ask(QWidget *host)
    {
        return confirmDestructiveAction(
            quitQuestion, quitTitle,
            [this](bool confirmed) {
                answer = confirmed;
                ++answers;
            },
            host);
    }

    // The alert alone, and as a person sees it: centred over the host window.
    QImage shoot(DestructiveConfirmation &alert, Appearance appearance)
    {
        // The host is shot first because this call is given the appearance, and the alert rendered
        // below has to show the same one.
        QImage host = stage.shoot(QStringLiteral("destructive-confirmation-host"), appearance);
        EXPECT_TRUE(waitUntil([&] { return alert.isVisible(); }));
        // The image is sized in device pixels and given its ratio before painting, so the alert is
        // drawn in logical units and fills it. At a scale of 2, an alert of 260 by 150 needs 520
        // by 300 pixels.
        QImage image((QSizeF(alert.size()) * ScreenshotStage::scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ScreenshotStage::scale);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        alert.render(&painter);
        painter.end();
        const QString suffix = appearance == Appearance::dark ? QStringLiteral("-dark.png") : QStringLiteral("-light.png");
        const QDir directory(ScreenshotStage::directory());
        // QImage::save does not create a missing folder.
        QDir().mkpath(directory.path());
        image.save(directory.filePath(QStringLiteral("destructive-confirmation") + suffix));

        const QSize window = stage.window().size();
        QPainter over(&host);
        // Centres the alert in logical units: one 260 wide over the 520 wide stage starts at x =
        // 130.
        over.drawImage(QPointF((window.width() - alert.width()) / 2.0, (window.height() - alert.height()) / 2.0), image);
        over.end();
        host.save(directory.filePath(QStringLiteral("destructive-confirmation-host") + suffix));
        // Returns the alert without the host, so colours can be sampled in the alert's own
        // coordinates.
        return image;
    }
};

TEST(DestructiveConfirmationView, AsksWithTheDestructiveActionFirstAndCancelSecondInTheHostsAppearance)
{
    ConfirmationScene scene;
    // The QPointer turns null when the alert is deleted, which the last check of this test reads.
    QPointer<DestructiveConfirmation> alert = scene.ask(&scene.stage.window());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(qobject_cast<QMessageBox *>(alert.data()), nullptr) << "the app's own alert, not the stock box";
    EXPECT_EQ(alert->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(alert->question(), quitQuestion);
    EXPECT_EQ(alert->accessibleName(), quitQuestion);
    QStringList texts;
    for (const QLabel *label : alert->findChildren<QLabel *>()) {
        // Unlike isVisible, isHidden does not depend on the alert being on screen already, and
        // nothing has waited for that yet.
        if (!label->isHidden())
            texts.append(label->text());
    }
    EXPECT_EQ(texts, QStringList{quitQuestion}) << "no message line without a message";

    // First the confirming action, marked destructive; then Cancel, plain, with the keyboard.
    WorkbenchButton *confirm = alert->confirmButton();
    WorkbenchButton *cancel = alert->cancelButton();
    EXPECT_EQ(confirm->text(), quitTitle);
    EXPECT_EQ(confirm->accessibleName(), quitTitle);
    EXPECT_TRUE(confirm->isDestructive());
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    EXPECT_EQ(cancel->accessibleName(), QStringLiteral("Cancel"));
    EXPECT_FALSE(cancel->isDestructive());
    // Both positions are mapped into the alert, so they compare correctly whatever widgets the
    // buttons sit in.
    EXPECT_LT(confirm->mapTo(alert, QPoint()).x(), cancel->mapTo(alert, QPoint()).x());
    EXPECT_EQ(confirm->objectName(), QStringLiteral("destructive-confirm"));
    EXPECT_EQ(cancel->objectName(), QStringLiteral("destructive-cancel"));

    for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
        const QImage image = scene.shoot(*alert, appearance);
        // The page's paper of the host's appearance, as the window's own sheets.
        const QColor paper = ScreenshotStage::colorAt(image, QPointF(alert->width() / 2.0, 6));
        // The expected colour is read after the shot, from the alert's own environment, so it
        // follows the appearance of this round. rgb() leaves alpha out of the comparison.
        EXPECT_EQ(paper.rgb(), ViewEnvironment::of(alert).color(WorkbenchStyle::paperShade()).rgb())
            << (appearance == Appearance::dark ? "dark" : "light");
    }

    confirm->click();
    ASSERT_TRUE(waitUntil([&] { return scene.answers == 1; }));
    EXPECT_EQ(scene.answer, std::optional<bool>(true));
    // Lets pending events run before the pointer is read, because the alert may be deleted only
    // after its callback has returned.
    processPendingEvents();
    EXPECT_TRUE(alert.isNull()) << "gone once answered";
}

TEST(DestructiveConfirmationView, WithoutAHostItStandsAloneAndAnyOtherEndingAnswersNoOnce)
{
    ConfirmationScene scene;
    QPointer<DestructiveConfirmation> alert = scene.ask(nullptr);
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->isWindow());
    EXPECT_EQ(alert->parentWidget(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return alert->isVisible(); }));
    // Closing the window uses neither button, yet it must still reach the callback, as false.
    alert->close();
    ASSERT_TRUE(waitUntil([&] { return scene.answers == 1; }));
    EXPECT_EQ(scene.answer, std::optional<bool>(false));
    processPendingEvents();
    EXPECT_TRUE(alert.isNull());
    // Counted again after the pending events and the deletion, so a late second answer would be
    // noticed.
    EXPECT_EQ(scene.answers, 1);
}

} // namespace

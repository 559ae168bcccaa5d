// The copy button: what it puts on the clipboard, its "Copied" confirmation and how long that
// stays, with screenshots of both labels in light and dark.

#include "foundation/ManualDelayedCalls.h"
#include "kit/CopyButton.h"
#include "kit/WorkbenchButton.h"
#include "style/WorkbenchButtonMetrics.h"
#include "support/AccessibilityEventLog.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

const QString help = s("Copy the outline as Markdown");

struct CopyButtonScene
{
    // The confirmation's time passes only when a test moves it.
    ManualDelayedCalls delayedCalls;
    ScreenshotStage stage{QSize(160, 60)};
    int builds = 0;
    CopyButton *button = new CopyButton(
        help,
        [this] {
            ++builds;
            return s("# Outline\n\n1. Entropy <b>rises</b> — 熵增加 (%1)").arg(builds);
        },
        &delayedCalls);

    CopyButtonScene() { stage.setContent(button); }

    // Waits until the label has faded all the way.
    [[nodiscard]] bool settled() const
    {
        return QTest::qWaitFor([&] { return button->copiedOpacity() == (button->showsCopied() ? 1.0 : 0.0); }, 5000);
    }
};

} // namespace

TEST(CopyButtonView, AClickPutsTheTextBuiltThenOnTheClipboardAndConfirmsIt)
{
    CopyButtonScene scene;
    scene.stage.window().show();
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(s("left over"));

    EXPECT_EQ(scene.button->button().toolTip(), help);
    EXPECT_EQ(scene.button->button().accessibleName(), help);
    EXPECT_FALSE(scene.button->showsCopied()) << "a button never clicked shows Copy";
    EXPECT_EQ(scene.builds, 0) << "the text is built only when copied";
    QTest::qWait(50); // bounded: proves that no confirmation fades in unasked
    EXPECT_EQ(scene.button->copiedOpacity(), 0.0);

    AccessibilityEventLog log;
    QTest::mouseClick(&scene.button->button(), Qt::LeftButton);
    EXPECT_EQ(scene.builds, 1);
    EXPECT_EQ(clipboard->text(), s("# Outline\n\n1. Entropy <b>rises</b> — 熵增加 (1)"));
    EXPECT_FALSE(clipboard->mimeData()->hasHtml()) << "plain text only";
    EXPECT_TRUE(scene.button->showsCopied());
    EXPECT_EQ(scene.button->copies(), 1);
    EXPECT_EQ(log.announced(&scene.stage.window()), QStringList{s("Copied")});
    EXPECT_TRUE(scene.settled());

    // The keyboard copies as well, and the second copy takes the text built then.
    scene.button->button().setFocus();
    QTest::keyClick(&scene.button->button(), Qt::Key_Space);
    EXPECT_EQ(scene.button->copies(), 2);
    EXPECT_EQ(clipboard->text(), s("# Outline\n\n1. Entropy <b>rises</b> — 熵增加 (2)"));
    EXPECT_EQ(log.announced(&scene.stage.window()), (QStringList{s("Copied"), s("Copied")}));
}

TEST(CopyButtonView, TheConfirmationStaysUntilItsTimeHasPassedAfterTheLastClick)
{
    CopyButtonScene scene;
    scene.stage.window().show();
    const std::chrono::milliseconds duration(CopyButton::copiedDurationMs);
    const std::chrono::milliseconds instant(1);

    QTest::mouseClick(&scene.button->button(), Qt::LeftButton);
    scene.delayedCalls.advance(duration / 2);
    EXPECT_TRUE(scene.button->showsCopied());
    QTest::mouseClick(&scene.button->button(), Qt::LeftButton);
    EXPECT_TRUE(scene.button->showsCopied());
    EXPECT_EQ(scene.button->copies(), 2);
    // Fully faded in, so that the end below fades all the way out.
    ASSERT_TRUE(scene.settled());
    EXPECT_EQ(scene.button->copiedOpacity(), 1.0);

    // The end kept from the first click would come half a duration into this wait.
    scene.delayedCalls.advance(duration - instant);
    EXPECT_TRUE(scene.button->showsCopied()) << "the second click restarts the confirmation's time";
    scene.delayedCalls.advance(instant);
    EXPECT_FALSE(scene.button->showsCopied()) << "a full duration after the last click";
    EXPECT_TRUE(scene.settled());
    EXPECT_EQ(scene.button->copiedOpacity(), 0.0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), s("# Outline\n\n1. Entropy <b>rises</b> — 熵增加 (2)"));
}

TEST(CopyButtonView, TheRealConfirmationLastsOneAndAHalfSeconds)
{
    EXPECT_EQ(CopyButton::copiedDurationMs, 1500);
}

TEST(CopyButtonView, ScreenshotsOfCopyAndCopiedInLightAndDarkKeepOneWidth)
{
    for (const bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        CopyButtonScene scene;
        scene.stage.desktop().setReduceMotion(reduceMotion);
        const QSize size = scene.button->button().size();
        EXPECT_GT(size.width(), scene.button->button().fontMetrics().horizontalAdvance(s("Copied")));
        for (const bool copied : {false, true}) {
            if (copied) {
                scene.button->setCopiedDuration(60 * 60 * 1000);
                QTest::mouseClick(&scene.button->button(), Qt::LeftButton);
            }
            ASSERT_TRUE(scene.settled());
            for (const Appearance appearance : {Appearance::light, Appearance::dark}) {
                const bool dark = appearance == Appearance::dark;
                const QString name = s(copied ? "copy-button-copied" : "copy-button")
                                     + (reduceMotion ? s("-reduced-motion") : QString());
                const QImage image = scene.stage.shoot(name, appearance);
                EXPECT_EQ(scene.button->button().size(), size) << "the button does not jump";
                EXPECT_TRUE(scene.button->button().isEnabled());
                // The symbol and the label drawn in the label colour inside the outline.
                const QRect box(scene.button->button().mapTo(&scene.stage.window(), QPoint(0, 0)), size);
                const int ink = ScreenshotStage::strongestInk(image, QRectF(box).adjusted(4, 4, -4, -4), dark);
                EXPECT_TRUE(dark ? ink > 180 : ink < 80) << "label ink " << ink;
                // Only the wider label reaches its right end: "Copy" leaves room there.
                const double padding = WorkbenchButtonMetrics::padding(ControlSize::small).horizontal;
                const QRectF tail(box.right() + 1 - padding - 5, box.top() + 4, 4, box.height() - 8);
                const int tailInk = ScreenshotStage::strongestInk(image, tail, dark);
                if (copied)
                    EXPECT_TRUE(dark ? tailInk > 150 : tailInk < 110) << "Copied reaches the end " << tailInk;
                else
                    EXPECT_TRUE(dark ? tailInk < 90 : tailInk > 170) << "Copy leaves room " << tailInk;
            }
        }
    }
}

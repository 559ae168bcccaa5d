// The one focus ring of the painted controls: how it is drawn, and that every control that
// paints its own ring follows the same keyboard-focus rule.

#include "auth/EmailSignInControls.h"
#include "auth/SignInProviderButtons.h"
#include "kit/BorderlessButton.h"
#include "kit/KeyboardFocus.h"
#include "kit/FillingSegmentedControl.h"
#include "kit/SignatureRecordButton.h"
#include "kit/ViewEnvironment.h"
#include "kit/WorkbenchButton.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormSwitch.h"
#include "style/WorkbenchStyle.h"
#include "support/TestStrings.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Delivers the event straight to the control and returns once it is handled, so the test needs no
// shown or active window. Qt's own focus widget does not change, which leaves the event and its
// reason as what tells the control about the focus.
void sendFocusEvent(QWidget &control, QEvent::Type type, Qt::FocusReason reason)
{
    QFocusEvent event(type, reason);
    QApplication::sendEvent(&control, &event);
}

// Holds a factory instead of a widget, so that a control is built when its turn comes and
// destroyed before the next one is made.
struct PaintedControl
{
    const char *name;
    std::function<std::unique_ptr<QWidget>()> make;
};

} // namespace

TEST(KeyboardFocusRingView, TheRingIsTheHalfStrengthAccentTwoPixelsInsideTheBounds)
{
    QImage image(60, 30, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels. Cleared first, the alpha read below is the ring's alone.
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter painter(&image);
        paintKeyboardFocusRing(painter, QRectF(image.rect()), 4);
    }
    const QColor accent = ViewEnvironment::color(WorkbenchStyle::accent());
    // Along the middle of each edge, away from the corners.
    for (const QPoint edge : {QPoint(30, 0), QPoint(30, 1), QPoint(30, 28), QPoint(30, 29), QPoint(0, 15),
                              QPoint(1, 15), QPoint(58, 15), QPoint(59, 15)}) {
        SCOPED_TRACE(testing::Message() << edge.x() << "," << edge.y());
        // The stored colour is multiplied by its alpha and divided back here, which loses a
        // little: a channel of 200 at alpha 128 is kept as 100 and comes back as 199.
        const QColor pixel = image.pixelColor(edge);
        EXPECT_NEAR(pixel.alphaF(), 0.5, 0.01);
        // Within the rounding of a half-transparent pixel.
        EXPECT_NEAR(pixel.red(), accent.red(), 2);
        EXPECT_NEAR(pixel.green(), accent.green(), 2);
        EXPECT_NEAR(pixel.blue(), accent.blue(), 2);
    }
    // The first pixels past the ring at the top and at the left, and the centre: the ring must not
    // fill what it surrounds.
    for (const QPoint inside : {QPoint(30, 2), QPoint(2, 15), QPoint(30, 15)})
        EXPECT_EQ(image.pixelColor(inside).alpha(), 0) << inside.x() << "," << inside.y();
}

TEST(KeyboardFocusRingView, EveryPaintedControlShowsItOnlyWhenTheKeyboardBroughtTheFocus)
{
    const PaintedControl controls[] = {
        {"workbench button", [] { return std::make_unique<WorkbenchButton>(WorkbenchButton::Style::secondary, s("Start")); }},
        {"primary workbench button",
         [] { return std::make_unique<WorkbenchButton>(WorkbenchButton::Style::primary, s("Start")); }},
        {"borderless button", [] {
             auto button = std::make_unique<BorderlessButton>();
             button->setText(s("Open Settings"));
             return button;
         }},
        {"segmented control", [] {
             auto control = std::make_unique<FillingSegmentedControl>();
             control->setSegments({{1, s("Source")}, {2, s("Translation")}});
             return control;
         }},
        {"settings switch", [] { return std::make_unique<SettingsSwitch>(); }},
        {"settings menu picker", [] {
             auto picker = std::make_unique<SettingsMenuPicker>();
             picker->addOption(s("English"), 1);
             return picker;
         }},
        {"sign-in provider button",
         [] { return std::make_unique<LoginProviderButton>(HostedAuthProvider::google, true, false); }},
        {"e-mail link button", [] { return std::make_unique<EmailLinkButton>(s("Forgot password?")); }},
        {"password reveal button", [] { return std::make_unique<PasswordRevealButton>(); }},
        {"record button", [] { return std::make_unique<SignatureRecordButton>(); }},
    };
    // Only moving by Tab or Backtab counts as the keyboard here. A shortcut gives no ring although
    // a key press caused it.
    const std::pair<Qt::FocusReason, bool> reasons[] = {
        {Qt::TabFocusReason, true},          {Qt::BacktabFocusReason, true},     {Qt::MouseFocusReason, false},
        {Qt::ActiveWindowFocusReason, false}, {Qt::OtherFocusReason, false},     {Qt::ShortcutFocusReason, false},
    };
    for (const PaintedControl &c : controls) {
        const std::unique_ptr<QWidget> control = c.make();
        // The larger of hint and minimum is taken for each side: a hint of 80 by 20 gives 80 by
        // 24, and an invalid one of -1 by -1 still gives 24 by 24 to paint on.
        control->resize(control->sizeHint().expandedTo(QSize(24, 24)));
        // The reference picture, taken before any focus event; grab() renders the control without
        // showing it.
        const QImage plain = control->grab().toImage();
        for (const auto &[reason, ring] : reasons) {
            SCOPED_TRACE(testing::Message() << c.name << ", reason " << reason);
            sendFocusEvent(*control, QEvent::FocusIn, reason);
            // Works both ways: with a ring expected the pictures must differ, otherwise they must
            // match pixel for pixel.
            EXPECT_EQ(control->grab().toImage() != plain, ring);
            // Resets the control for the next reason, or a ring left from Tab would fail the mouse
            // row. The reason given is Tab, so leaving by keyboard must not keep the ring either.
            sendFocusEvent(*control, QEvent::FocusOut, Qt::TabFocusReason);
            EXPECT_EQ(control->grab().toImage(), plain) << "the ring goes with the focus";
        }
    }
}

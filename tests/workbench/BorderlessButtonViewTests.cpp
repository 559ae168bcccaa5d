// The borderless button of the banners and the find bar: its focus ring follows how the
// focus came, so a click or the window's first focus leaves the glass clean.

#include "kit/BorderlessButton.h"

#include <QApplication>
#include <QFocusEvent>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// grab() paints the widget offscreen into a pixmap, so the button never has to be shown and QImage
// comparison can judge the ring pixel by pixel.
QImage render(BorderlessButton &button)
{
    return button.grab().toImage();
}

void sendFocus(BorderlessButton &button, QEvent::Type type, Qt::FocusReason reason)
{
    // Sent straight to the button, the event carries whatever reason a case wants and is handled
    // before sendEvent returns, without a real window or focus change.
    QFocusEvent event(type, reason);
    QApplication::sendEvent(&button, &event);
}

} // namespace

TEST(BorderlessButtonView, TheFocusRingShowsOnlyWhenTheKeyboardBroughtTheFocusAndGoesWithIt)
{
    struct Case
    {
        Qt::FocusReason reason;
        bool ring;
    };
    const Case cases[] = {
        {Qt::TabFocusReason, true},          {Qt::BacktabFocusReason, true},
        {Qt::MouseFocusReason, false},       {Qt::ActiveWindowFocusReason, false},
        {Qt::OtherFocusReason, false},       {Qt::ShortcutFocusReason, false},
    };
    for (const bool symbol : {true, false}) {
        BorderlessButton button;
        if (symbol)
            button.setSymbol(QStringLiteral("xmark"), 0.7);
        else
            button.setText(QStringLiteral("Open Settings"));
        button.resize(button.sizeHint());
        // The baseline is taken after the resize and before any focus event; images of different
        // sizes would never compare equal.
        const QImage plain = render(button);
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "reason " << c.reason << (symbol ? ", symbol" : ", title"));
            sendFocus(button, QEvent::FocusIn, c.reason);
            EXPECT_EQ(render(button) != plain, c.ring);
            // Leaving with the Tab reason in all the cases shows that the way out does not matter,
            // and hands the next case an unfocused button.
            sendFocus(button, QEvent::FocusOut, Qt::TabFocusReason);
            EXPECT_EQ(render(button), plain) << "the ring goes with the focus";
        }
    }
}

// The painted controls of the workbench styles, as a person sees them in light and dark:
// the button styles in their states, the large record button and the list row
// background. Each test writes its screenshots and checks the texts, the enabled state
// and the colours that matter at a few points.

#include "kit/ListRowBackground.h"
#include "kit/SignatureRecordButton.h"
#include "kit/TextStyle.h"
#include "kit/WorkbenchButton.h"
#include "support/ScreenshotStage.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

using Style = WorkbenchButton::Style;

// Close enough for antialiased, blended pixels.
::testing::AssertionResult near(QColor actual, QColor expected, int tolerance = 6)
{
    // The distance is the largest difference in any one of the three channels, not their sum, and
    // alpha is left out. Grey 128 against grey 130 gives 2, which passes at a tolerance of 2
    // because the limit is inclusive; pure red against black gives 255.
    const int difference = std::max({std::abs(actual.red() - expected.red()),
                                      std::abs(actual.green() - expected.green()),
                                      std::abs(actual.blue() - expected.blue())});
    if (difference <= tolerance)
        return ::testing::AssertionSuccess();
    // Both colours go into the message as hex names, so a failed check can be read without opening
    // the screenshot.
    return ::testing::AssertionFailure() << "got " << actual.name().toStdString() << ", expected "
                                         << expected.name().toStdString();
}

QColor grey(int level)
{
    return QColor(level, level, level);
}

// The points inside a button's padding, left of its label, where only its background shows.
QPointF paddingPoint(const QWidget &button)
{
    // The point is mapped to window coordinates because the screenshot shows the window, not the
    // button alone. Three points in from the left edge stays short of the label even in the mini
    // size, which has only 16 of horizontal padding in all.
    return QPointF(button.mapTo(button.window(), QPoint(3, button.height() / 2)));
}

// Builds one panel with the button styles and states under test and keeps a pointer to each
// button. The struct has no destructor: the panel is the parent of the buttons, so they go with
// it, and a test that gives the panel to no stage has to delete it itself.
struct ButtonGallery
{
    QWidget *panel = new QWidget;
    WorkbenchButton *primary = nullptr;
    WorkbenchButton *primaryPressed = nullptr;
    WorkbenchButton *primaryDisabled = nullptr;
    WorkbenchButton *primarySmall = nullptr;
    WorkbenchButton *primaryMini = nullptr;
    WorkbenchButton *secondary = nullptr;
    WorkbenchButton *secondaryOn = nullptr;
    WorkbenchButton *secondaryDestructive = nullptr;
    WorkbenchButton *secondaryDisabled = nullptr;
    WorkbenchButton *icon = nullptr;
    WorkbenchButton *iconCircular = nullptr;
    WorkbenchButton *iconDisabled = nullptr;

    ButtonGallery()
    {
        // Created with the panel as its parent, the layout is installed on it, and so the widgets
        // added below become children of the panel.
        auto *grid = new QGridLayout(panel);
        grid->setContentsMargins(20, 20, 20, 20);
        grid->setHorizontalSpacing(16);
        grid->setVerticalSpacing(16);
        // Both lambdas hold this by reference, so one ++row moves the caption and the buttons on
        // together.
        int row = 0;
        // Hands the button back so that creating, placing and storing it is one expression. The
        // alignment keeps the button at its own size; without it the grid could stretch it over
        // the whole cell.
        auto add = [&](int column, WorkbenchButton *button) {
            grid->addWidget(button, row, column, Qt::AlignLeft | Qt::AlignVCenter);
            return button;
        };
        auto caption = [&](const QString &text) {
            auto *label = new QLabel(text);
            label->setFont(textStyleFont(TextStyle::caption));
            grid->addWidget(label, row, 0);
        };

        caption(QStringLiteral("Primary"));
        primary = add(1, new WorkbenchButton(Style::primary, QStringLiteral("Continue")));
        primaryPressed = add(2, new WorkbenchButton(Style::primary, QStringLiteral("Pressed")));
        // Gives the button its pressed look without a mouse event, so the look stays while the
        // screenshots are taken and no clicked signal is sent.
        primaryPressed->setDown(true);
        primaryDisabled = add(3, new WorkbenchButton(Style::primary, QStringLiteral("Disabled")));
        primaryDisabled->setEnabled(false);
        ++row;
        caption(QStringLiteral("Sizes"));
        primarySmall = add(1, new WorkbenchButton(Style::primary, QStringLiteral("Small")));
        primarySmall->setControlSize(ControlSize::small);
        primaryMini = add(2, new WorkbenchButton(Style::primary, QStringLiteral("Mini")));
        primaryMini->setControlSize(ControlSize::mini);
        ++row;
        caption(QStringLiteral("Secondary"));
        secondary = add(1, new WorkbenchButton(Style::secondary, QStringLiteral("Cancel")));
        secondaryOn = add(2, new WorkbenchButton(Style::secondary, QStringLiteral("Selected")));
        secondaryOn->setOn(true);
        secondaryDestructive = add(3, new WorkbenchButton(Style::secondary, QStringLiteral("Delete")));
        secondaryDestructive->setDestructive(true);
        secondaryDisabled = add(4, new WorkbenchButton(Style::secondary, QStringLiteral("Disabled")));
        secondaryDisabled->setEnabled(false);
        ++row;
        caption(QStringLiteral("Icon"));
        icon = add(1, new WorkbenchButton(Style::icon));
        icon->setSymbol(QStringLiteral("mic"));
        // A plain icon button takes its size hint from its symbol, so the gallery fixes one; the
        // circular buttons below keep their own hint.
        icon->setFixedSize(28, 28);
        icon->setAccessibleName(QStringLiteral("Microphone"));
        iconCircular = add(2, new WorkbenchButton(Style::icon));
        iconCircular->setSymbol(QStringLiteral("mic"));
        iconCircular->setCircular(true);
        iconCircular->setAccessibleName(QStringLiteral("Microphone"));
        iconDisabled = add(3, new WorkbenchButton(Style::icon));
        iconDisabled->setSymbol(QStringLiteral("hourglass"));
        iconDisabled->setCircular(true);
        iconDisabled->setEnabled(false);
        // Column 5 lies one past the last button column, and row + 1 is row 4 here, one past the
        // icon row. These empty cells take the spare room, which keeps the gallery packed at the
        // top left.
        grid->setColumnStretch(5, 1);
        grid->setRowStretch(row + 1, 1);
    }
};

TEST(WorkbenchButtonView, ScreenshotsOfTheStylesInTheirStates)
{
    ScreenshotStage stage(QSize(560, 250));
    ButtonGallery gallery;
    stage.setContent(gallery.panel, {});

    // The same widgets are shot again in each appearance, so the expected colours have to be
    // worked out anew inside the loop.
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = stage.shoot(QStringLiteral("workbench-buttons"), appearance);
        const bool dark = appearance == Appearance::dark;
        const QColor ink = dark ? grey(255) : grey(0);
        const QColor paper = dark ? grey(0) : grey(255);

        // What a person reads, and which buttons take a click.
        EXPECT_EQ(gallery.primary->text(), QStringLiteral("Continue"));
        EXPECT_TRUE(gallery.primary->isEnabled());
        EXPECT_FALSE(gallery.primaryDisabled->isEnabled());
        EXPECT_FALSE(gallery.secondaryDisabled->isEnabled());
        EXPECT_EQ(gallery.secondaryDestructive->text(), QStringLiteral("Delete"));

        // Primary: filled with ink; pressed at 0.85 and disabled at 0.5 over the paper.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, paddingPoint(*gallery.primary)), ink));
        // Ink at 0.85 over the paper: in dark, 255 × 0.85 = 216.75, rounded to 217; in light,
        // black covers 85 % of the white and leaves 255 × 0.15 = 38.25, rounded to 38.
        const int pressed = dark ? qRound(255 * 0.85) : qRound(255 * 0.15);
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, paddingPoint(*gallery.primaryPressed)), grey(pressed)));
        // Half black and half white is 127.5 whichever of them is the ink, so one grey serves both
        // appearances.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, paddingPoint(*gallery.primaryDisabled)), grey(128), 2));

        // Secondary: clear inside, ink-filled while on.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, paddingPoint(*gallery.secondary)), paper));
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, paddingPoint(*gallery.secondaryOn)), ink));
    }
}

TEST(WorkbenchButtonView, PaddingFollowsTheControlSize)
{
    ButtonGallery gallery;
    // One set of metrics measures all three labels, so the checks also rely on the small and mini
    // sizes changing the padding and not the font.
    const QFontMetrics metrics = gallery.primary->fontMetrics();
    const auto labelWidth = [&](const WorkbenchButton *b) { return metrics.horizontalAdvance(b->text()); };
    // The hint is the label plus its padding: 32 across means 16 on each side, and 16 down means 8
    // above and 8 below. The small size has 12 and 4 in their place, the mini size 8 and 2.
    EXPECT_EQ(gallery.primary->sizeHint(), QSize(labelWidth(gallery.primary) + 32, metrics.height() + 16));
    EXPECT_EQ(gallery.primarySmall->sizeHint(), QSize(labelWidth(gallery.primarySmall) + 24, metrics.height() + 8));
    EXPECT_EQ(gallery.primaryMini->sizeHint(), QSize(labelWidth(gallery.primaryMini) + 16, metrics.height() + 4));
    // A circular icon button is at least 44 × 44; a plain one hugs its symbol.
    EXPECT_EQ(gallery.iconCircular->sizeHint(), QSize(44, 44));
    // No stage got the panel in this test, so nothing else would free it and the buttons in it.
    delete gallery.panel;
}

TEST(WorkbenchButtonView, RoundedButtonsIgnoreClicksInTheirCornersAndCircularIconsTakeThem)
{
    ScreenshotStage stage(QSize(560, 250));
    ButtonGallery gallery;
    stage.setContent(gallery.panel, {});
    (void)stage.shoot(QStringLiteral("workbench-buttons-clicks"), Appearance::light);

    // The spy has to exist before the first click, since it counts only signals sent after it
    // connects. It isn't cleared between the two clicks, so the count of 1 after the second covers
    // both.
    QSignalSpy secondaryClicks(gallery.secondary, &QAbstractButton::clicked);
    QTest::mouseClick(gallery.secondary, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(secondaryClicks.count(), 0) << "the corner lies outside the rounded rectangle";
    QTest::mouseClick(gallery.secondary, Qt::LeftButton, {}, gallery.secondary->rect().center());
    EXPECT_EQ(secondaryClicks.count(), 1);

    QSignalSpy circularClicks(gallery.iconCircular, &QAbstractButton::clicked);
    // The same corner point that the secondary button refused above, now expected to count.
    QTest::mouseClick(gallery.iconCircular, Qt::LeftButton, {}, QPoint(1, 1));
    EXPECT_EQ(circularClicks.count(), 1) << "a circular icon button takes its whole frame";

    QSignalSpy disabledClicks(gallery.iconDisabled, &QAbstractButton::clicked);
    // The centre would hit an enabled button of any shape, so the missing click comes from the
    // disabled state and not from the position.
    QTest::mouseClick(gallery.iconDisabled, Qt::LeftButton, {}, gallery.iconDisabled->rect().center());
    EXPECT_EQ(disabledClicks.count(), 0);
}

TEST(SignatureRecordButtonView, ScreenshotsEnabledWithItsHaloAndDisabledWithout)
{
    ScreenshotStage stage(QSize(400, 220));
    auto *panel = new QWidget;
    auto *row = new QHBoxLayout(panel);
    auto *enabled = new SignatureRecordButton;
    auto *disabled = new SignatureRecordButton;
    disabled->setEnabled(false);
    row->addWidget(enabled);
    row->addWidget(disabled);
    stage.setContent(panel);

    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = stage.shoot(QStringLiteral("signature-record-button"), appearance);
        const QColor paper = appearance == Appearance::dark ? grey(0) : grey(255);
        EXPECT_EQ(enabled->accessibleName(), QStringLiteral("Start recording"));
        // The layout could give the button more room than it asks for. This pins the widget to a
        // square of side(), on which the click position at the end of the test depends.
        EXPECT_EQ(enabled->size(), QSize(SignatureRecordButton::side(), SignatureRecordButton::side()));

        // Gives the centre in window coordinates, as the screenshot points need. The offsets below
        // start from there, so they hold wherever the layout puts the two buttons.
        const auto centreOf = [](const QWidget *w) { return QPointF(w->mapTo(w->window(), w->rect().center())); };
        // Between the 88 pt disc and the 120 pt frame only the halo shows.
        const QPointF haloPoint = centreOf(enabled) + QPointF(0, -52);
        // The disc has a radius of 44 and the frame one of 60, so 52 above the centre is midway
        // between their edges. The check is negated: at least one channel has to differ from the
        // paper by more than 4.
        EXPECT_FALSE(near(ScreenshotStage::colorAt(image, haloPoint), paper, 4)) << "the halo is missing";
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, centreOf(disabled) + QPointF(0, -52)), paper, 1))
            << "a disabled button has no halo";
        // The disc's top-left is the gradient's first stop, its bottom-right the last.
        const QColor start = ScreenshotStage::colorAt(image, centreOf(enabled) + QPointF(-25, -25));
        // An offset of 25 both ways is about 35.4 from the centre, inside the disc's radius of 44,
        // so both samples lie on the gradient and clear of the antialiased edge.
        const QColor end = ScreenshotStage::colorAt(image, centreOf(enabled) + QPointF(25, 25));
        EXPECT_GT(start.blue(), start.green()) << "the blue end of the gradient";
        EXPECT_GT(end.green(), end.blue()) << "the green end of the gradient";
        // The disabled disc is drawn at half opacity over the paper.
        const QColor faded = ScreenshotStage::colorAt(image, centreOf(disabled) + QPointF(-25, -25));
        // Half opacity gives the mean of the disc's colour and the paper. The sample has the same
        // offset as start, hence the same place on the gradient: a channel of 100 becomes 177 over
        // white and 50 over black.
        EXPECT_TRUE(near(faded, QColor((start.red() + paper.red()) / 2, (start.green() + paper.green()) / 2,
                                       (start.blue() + paper.blue()) / 2),
                         8));
    }

    QSignalSpy clicks(enabled, &QAbstractButton::clicked);
    // The point is straight above the centre, 20 below the widget's top edge. Its distance from
    // the centre is side() / 2 − 20, which has to be over 60 to miss the circle, so the check
    // needs a side() above 160.
    QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(SignatureRecordButton::side() / 2, 20));
    EXPECT_EQ(clicks.count(), 0) << "outside the 120 pt circle";
    QTest::mouseClick(enabled, Qt::LeftButton, {}, enabled->rect().center());
    EXPECT_EQ(clicks.count(), 1);
}

// Paints three list rows, the middle one selected, straight through paintListRowBackground, so the
// background can be checked without a real list view.
class RowsView final : public QWidget
{
public:
    // Public because the test takes the height of its stage and its sample points from it.
    static constexpr int rowHeight = 32;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // Looked up at each paint and not stored, so a repaint in another appearance uses the
        // colours of that moment.
        const ViewEnvironment &environment = ViewEnvironment::of(this);
        for (int i = 0; i < 3; ++i) {
            const QRectF row(0, i * rowHeight, width(), rowHeight);
            // The background has to come first, since it would otherwise cover the row's text.
            paintListRowBackground(painter, row, i == 1, environment);
            // The selected card is filled with ink, so its text takes a paper shade to stand out
            // from it.
            painter.setPen(i == 1 ? environment.color(WorkbenchStyle::paperShade())
                                  : palette().color(QPalette::WindowText));
            painter.drawText(row.adjusted(20, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("Lecture %1").arg(i + 1));
        }
    }
};

TEST(ListRowBackgroundView, SelectedRowIsAnInkCardInsetFromTheEdges)
{
    ScreenshotStage stage(QSize(280, 3 * RowsView::rowHeight));
    stage.setContent(new RowsView, {});
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = stage.shoot(QStringLiteral("list-row-background"), appearance);
        const QColor ink = appearance == Appearance::dark ? grey(255) : grey(0);
        const QColor paper = appearance == Appearance::dark ? grey(0) : grey(255);
        // The selected row runs from 32 to 64, so 1.5 × 32 = 48 is its middle, well away from the
        // rounded corners.
        const qreal selectedMiddle = 1.5 * RowsView::rowHeight;
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, QPointF(4, selectedMiddle)), paper)) << "left inset";
        // With the sample at 4 still paper, this one puts the card's left edge somewhere between 4
        // and 12. On the other side, 276 is likewise 4 short of the right edge of the 280 wide
        // stage.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, QPointF(12, selectedMiddle)), ink));
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, QPointF(276, selectedMiddle)), paper)) << "right inset";
        // The same x as the ink sample above, but at y = 16 in the first row: a row that isn't
        // selected gets no card.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, QPointF(12, 0.5 * RowsView::rowHeight)), paper));
        // The rounded corner leaves the very corner of the card to the paper.
        EXPECT_TRUE(near(ScreenshotStage::colorAt(image, QPointF(8.25, RowsView::rowHeight + 0.25)), paper, 40));
    }
}

} // namespace

// The settings form's styles as a person sees them: sections of rounded cards with
// separators only between shown rows, headings and notes that take room only when
// present, the greys of both appearances and of Increase Contrast, and the row and toggle
// layouts. The PNGs land in the build's screenshots folder.

#include "kit/TextStyle.h"
#include "settings/SettingsForm.h"
#include "settings/SettingsFormCard.h"
#include "settings/SettingsFormMenuPicker.h"
#include "settings/SettingsFormRow.h"
#include "settings/SettingsFormStyle.h"
#include "settings/SettingsFormSwitch.h"
#include "settings/SettingsFormText.h"
#include "settings/SettingsViewTestSupport.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using namespace SettingsViewTest;
void layOut(ScreenshotStage &stage)
{
    stage.window().show();
    QApplication::sendPostedEvents();
    QApplication::processEvents();
}

// Where `widget` lies in the stage's window.
QRect inWindow(ScreenshotStage &stage, const QWidget &widget)
{
    return QRect(widget.mapTo(&stage.window(), QPoint(0, 0)), widget.size());
}

QRect inWindow(ScreenshotStage &stage, const QWidget &owner, const QRect &rect)
{
    return rect.translated(owner.mapTo(&stage.window(), QPoint(0, 0)));
}

// The grey a shade of `white` at `alpha` gives over the paper of the appearance.
int greyOverPaper(Appearance appearance, double white, double alpha)
{
    const double paper = appearance == Appearance::dark ? 0 : 1;
    return int(std::lround(255 * (white * alpha + paper * (1 - alpha))));
}

TEST(SettingsFormStyle, SeparatorsLieOnlyBetweenShownRows)
{
    const struct
    {
        const char *name;
        int rows;
        QList<int> hidden;
    } cases[] = {
        {"one row", 1, {}},
        {"three rows", 3, {}},
        {"middle row hidden", 3, {1}},
        {"first row hidden", 3, {0}},
        {"last row hidden", 3, {2}},
        {"every row hidden", 2, {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScreenshotStage stage({360, 300});
        auto *card = new SettingsFormCard;
        QList<QWidget *> rows;
        for (int i = 0; i < c.rows; ++i) {
            auto *row = new SettingsFormText(SettingsFormText::Role::label, s("Row %1").arg(i));
            rows.append(row);
            card->addRow(row);
            row->setVisible(!c.hidden.contains(i));
        }
        stage.setContent(card, Qt::AlignTop);
        layOut(stage);

        QList<QWidget *> shown;
        for (QWidget *row : rows) {
            if (row->isVisible())
                shown.append(row);
        }
        const QList<QRect> separators = card->separatorRects();
        ASSERT_EQ(separators.size(), std::max<qsizetype>(0, shown.size() - 1));
        for (qsizetype i = 0; i < separators.size(); ++i) {
            // Each separator lies between two shown rows, 10 below the one and 10 above
            // the next, 12 in from the card's sides.
            EXPECT_EQ(separators[i].top(), shown[i]->geometry().bottom() + 1 + 10);
            EXPECT_EQ(shown[i + 1]->geometry().top(), separators[i].bottom() + 1 + 10);
            EXPECT_EQ(separators[i].height(), 1);
            EXPECT_EQ(separators[i].left(), 12);
            EXPECT_EQ(separators[i].right(), card->width() - 1 - 12);
        }
        int height = 0;
        for (const QWidget *row : shown) {
            EXPECT_EQ(row->x(), 12);
            EXPECT_EQ(row->width(), card->width() - 24);
            height += row->height() + 20;
        }
        if (!shown.isEmpty()) {
            EXPECT_EQ(shown.first()->y(), 10);
            height += int(shown.size()) - 1;
        }
        EXPECT_EQ(card->height(), height);
    }
}

TEST(SettingsFormStyle, AnAbsentHeadingOrNoteTakesNoRoom)
{
    ScreenshotStage stage({300, 400});
    auto *form = new SettingsForm;
    SettingsFormSection *bare = form->addSection();
    bare->addToggle(s("Show timestamps"));
    SettingsFormSection *full = form->addSection(s("Captions"), s("Applies to the live page and the floating window, "
                                                                  "which both follow the same text size setting."));
    full->addToggle(s("Show timestamps"));
    stage.setContent(form, {});
    layOut(stage);

    EXPECT_EQ(bare->pos(), QPoint(24, 24));
    EXPECT_EQ(bare->card().y(), 0);
    EXPECT_EQ(bare->height(), bare->card().height());
    EXPECT_EQ(bare->width(), 300 - 2 * 24);
    EXPECT_EQ(full->y(), bare->geometry().bottom() + 1 + 24);

    // Heading, card and note, 8 apart; the note wraps rather than being cut.
    const SettingsFormText &heading = full->heading();
    const SettingsFormText &note = full->note();
    EXPECT_EQ(heading.y(), 0);
    EXPECT_EQ(full->card().y(), heading.height() + 8);
    EXPECT_EQ(note.y(), full->card().geometry().bottom() + 1 + 8);
    EXPECT_EQ(full->height(), note.geometry().bottom() + 1);
    const int noteLine = QFontMetrics(textStyleFont(TextStyle::caption)).height();
    EXPECT_GE(note.height(), 2 * noteLine);
    EXPECT_EQ(note.height(), note.heightForWidth(note.width()));
    EXPECT_EQ(note.contentsMargins(), QMargins(12, 0, 12, 0));
    EXPECT_EQ(heading.contentsMargins(), QMargins(12, 0, 12, 0));

    // Assistive technology finds the heading as a heading.
    QAccessibleInterface *access = QAccessible::queryAccessibleInterface(&full->heading());
    ASSERT_NE(access, nullptr);
    EXPECT_EQ(access->role(), QAccessible::Heading);
    EXPECT_EQ(access->text(QAccessible::Name), s("Captions"));

    // Taking them away again gives the room back.
    full->setHeading({});
    full->setNote({});
    layOut(stage);
    EXPECT_EQ(full->card().y(), 0);
    EXPECT_EQ(full->height(), full->card().height());
}

TEST(SettingsFormStyle, GreysOfBothAppearancesAndOfIncreasedContrast)
{
    ScreenshotStage stage({320, 200});
    auto *form = new SettingsForm;
    SettingsFormSection *section = form->addSection({}, s("A note."));
    section->addToggle(s("First"));
    section->addToggle(s("Second"));
    stage.setContent(form, {});

    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        for (const bool contrast : {false, true}) {
            SCOPED_TRACE(contrast ? "increased contrast" : "standard contrast");
            stage.desktop().setIncreasedContrast(contrast);
            const QImage image = stage.shoot(contrast ? s("settings-form-contrast") : s("settings-form-greys"),
                                             appearance);
            const QRect card = inWindow(stage, section->card());
            ASSERT_EQ(section->card().separatorRects().size(), 1);
            const QRect separator = inWindow(stage, section->card(), section->card().separatorRects().first());

            // Form and card share the paper; only the outline sets the card apart.
            const int paper = appearance == Appearance::dark ? 0 : 255;
            EXPECT_EQ(ScreenshotStage::colorAt(image, {5, 5}).red(), paper);
            EXPECT_EQ(ScreenshotStage::colorAt(image, QPointF(card.left() + 6, card.top() + 5)).red(), paper);
            // The outline keeps its strength; the separator takes the outline's under
            // Increase Contrast.
            const double outlineWhite = appearance == Appearance::dark ? 1 : 0;
            const double outlineAlpha = appearance == Appearance::dark ? 0.24 : 0.22;
            const double separatorAlpha = contrast ? outlineAlpha : (appearance == Appearance::dark ? 0.14 : 0.12);
            EXPECT_NEAR(ScreenshotStage::colorAt(image, QPointF(card.left() + 0.25, card.center().y())).red(),
                        greyOverPaper(appearance, outlineWhite, outlineAlpha), 2);
            EXPECT_NEAR(ScreenshotStage::colorAt(image, QPointF(separator.center().x(), separator.top() + 0.25)).red(),
                        greyOverPaper(appearance, outlineWhite, separatorAlpha), 2);
            // The note's grey does not change with the contrast.
            const QColor noteColor = section->note().textColor();
            EXPECT_NEAR(noteColor.alphaF(), 0.62, 0.005);
            EXPECT_EQ(noteColor.red(), appearance == Appearance::dark ? 255 : 0);
        }
    }
}

TEST(SettingsFormStyle, AToggleRowKeepsItsLabelLeftAndItsSwitchRight)
{
    ScreenshotStage stage({300, 200});
    auto *form = new SettingsForm;
    SettingsFormSection *section = form->addSection();
    SettingsSwitchRow *row = section->addToggle(
        s("Keep the floating captions above full-screen apps and every other window on this desktop"));
    stage.setContent(form, {});
    layOut(stage);

    const SettingsSwitch &toggle = row->toggle();
    EXPECT_EQ(row->label().x(), 0);
    EXPECT_EQ(toggle.geometry().right(), row->width() - 1);
    EXPECT_EQ(toggle.size(), QSize(SettingsSwitch::switchWidth, SettingsSwitch::switchHeight));
    EXPECT_GE(toggle.x() - (row->label().geometry().right() + 1), 12 + 12 + 12);
    // The long label wraps, and the switch stays centred beside it.
    EXPECT_GT(row->label().height(), QFontMetrics(row->label().font()).height());
    EXPECT_NEAR(toggle.geometry().center().y(), row->label().geometry().center().y(), 1);
    EXPECT_EQ(toggle.accessibleName(), row->label().text());

    // Only the switch flips the toggle.
    QSignalSpy flips(&toggle, &QAbstractButton::toggled);
    QTest::mouseClick(&row->label(), Qt::LeftButton);
    EXPECT_EQ(flips.size(), 0);
    QTest::mouseClick(&row->toggle(), Qt::LeftButton);
    EXPECT_TRUE(toggle.isChecked());
    QTest::mouseClick(&row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(toggle.isChecked());
    EXPECT_EQ(flips.size(), 2);
}

TEST(SettingsFormStyle, AFormOfHeadingRowsSwitchesAndNotes)
{
    ScreenshotStage stage({460, 400});
    auto *form = new SettingsForm;
    SettingsFormSection *captions = form->addSection(s("Captions"), s("The floating window uses the same size."));
    auto *size = new SettingsMenuPicker;
    for (const char *option : {"Small", "Medium", "Large"})
        size->addOption(s(option), size->count());
    size->selectTag(1);
    captions->addLabeledRow(s("Text size"), size);
    captions->addToggle(s("Show timestamps"))->toggle().setChecked(true);
    captions->addToggle(s("Remember the position of the floating captions window"));
    SettingsFormSection *general = form->addSection();
    general->addToggle(s("Open at login"));
    stage.setContent(form, {});

    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        stage.shoot(s("settings-form"), appearance);
        EXPECT_EQ(visibleTexts(*form),
                  (QStringList{s("Captions"), s("Text size"), s("Show timestamps"),
                               s("Remember the position of the floating captions window"),
                               s("The floating window uses the same size."), s("Open at login")}));
        expectNoTextCut(*form);
        EXPECT_EQ(size->currentText(), s("Medium"));
        EXPECT_TRUE(size->isEnabled());
        // The picker sits at the row's right edge, as wide as its title needs.
        const QWidget &row = *size->parentWidget();
        EXPECT_EQ(size->geometry().right(), row.width() - 1);
        EXPECT_EQ(size->width(), size->sizeHint().width());
        EXPECT_EQ(captions->card().separatorRects().size(), 2);
        EXPECT_TRUE(general->card().separatorRects().isEmpty());

        // The open list of options is a menu, on the window's menu surface: in the dark
        // appearance not black on the black page, where its edge would not show.
        size->showPopup();
        QWidget &list = *size->view()->window();
        ASSERT_TRUE(list.isVisible());
        EXPECT_EQ(list.palette().color(QPalette::Window) == stage.window().palette().color(QPalette::Window),
                  appearance == Appearance::light);
        size->hidePopup();
    }
}

} // namespace

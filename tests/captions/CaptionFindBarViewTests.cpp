// The find bar over the captions as a person uses it: what its keys and buttons ask for,
// when the arrows can be pressed, how edits and the host's updates meet in the field, and
// how it looks in both appearances. The PNGs land in the build's screenshots folder. Also
// the caption font, the other font rule of the caption views.
#include "captions/CaptionFindBar.h"
#include "captions/CaptionFont.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// A find over `matches` rows that all hold the query, the current one at `current`.
CaptionFind findWith(const char *query, int matches, int current = 0)
{
    std::vector<CaptionTimelinePair> rows;
    for (int n = 0; n < matches; ++n) {
        CaptionTimelinePair row;
        row.id = QStringLiteral("row-%1").arg(n);
        row.source = TranscriptSegment{};
        row.source->text = s(query);
        rows.push_back(row);
    }
    CaptionFind find;
    find.update(s(query), rows);
    for (int n = 0; n < current; ++n)
        find.selectNextMatch();
    return find;
}

// The bar as the live page shows it: centred at the top of the page's banner column.
struct FindBarStage
{
    explicit FindBarStage(QSize size = {640, 60})
        : stage(size)
        , bar(new CaptionFindBar)
    {
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(bar, 0, Qt::AlignHCenter | Qt::AlignTop);
        layout->addStretch(1);
        stage.setContent(column, {});
        stage.window().show();
    }

    template <typename T = QAbstractButton>
    T *child(const char *name) const
    {
        return bar->findChild<T *>(s(name));
    }

    ScreenshotStage stage;
    CaptionFindBar *bar;
};

// The signals the bar sent while this lives, in order, by name.
struct Requests
{
    explicit Requests(CaptionFindBar *bar)
    {
        QObject::connect(bar, &CaptionFindBar::nextMatchRequested, &context, [this] { sent.append(s("next")); });
        QObject::connect(bar, &CaptionFindBar::previousMatchRequested, &context,
                         [this] { sent.append(s("previous")); });
        QObject::connect(bar, &CaptionFindBar::closeRequested, &context, [this] { sent.append(s("close")); });
    }
    QObject context;
    QStringList sent;
};

TEST(CaptionFindBarView, KeysAndButtonsAskForWhatTheyName)
{
    FindBarStage page;
    page.bar->setFind(findWith("cafe", 3));
    QLineEdit *field = page.bar->field();

    struct Case
    {
        const char *name;
        std::function<void()> act;
        const char *request;
    };
    const Case cases[] = {
        {"Return", [&] { QTest::keyClick(field, Qt::Key_Return); }, "next"},
        {"Enter", [&] { QTest::keyClick(field, Qt::Key_Enter); }, "next"},
        {"Shift-Return", [&] { QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier); }, "previous"},
        {"Escape in the field", [&] { QTest::keyClick(field, Qt::Key_Escape); }, "close"},
        {"Escape on a button", [&] { QTest::keyClick(page.child("caption-find-next"), Qt::Key_Escape); }, "close"},
        {"previous button", [&] { QTest::mouseClick(page.child("caption-find-previous"), Qt::LeftButton); },
         "previous"},
        {"next button", [&] { QTest::mouseClick(page.child("caption-find-next"), Qt::LeftButton); }, "next"},
        {"close button", [&] { QTest::mouseClick(page.child("caption-find-close"), Qt::LeftButton); }, "close"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Requests requests(page.bar);
        c.act();
        EXPECT_EQ(requests.sent, QStringList{s(c.request)});
        // Shift-Return is taken by the bar: nothing reaches the text.
        EXPECT_EQ(field->text(), s("cafe"));
    }
}

TEST(CaptionFindBarView, TheArrowsWorkOnlyWhileThereAreMatches)
{
    FindBarStage page;
    QAbstractButton *previous = page.child("caption-find-previous");
    QAbstractButton *next = page.child("caption-find-next");
    QAbstractButton *close = page.child("caption-find-close");
    auto *position = page.child<QLabel>("caption-find-position");
    ASSERT_TRUE(previous && next && close && position);

    struct Case
    {
        const char *name;
        CaptionFind find;
        const char *position;
        bool arrows;
    };
    const Case cases[] = {
        {"closed", CaptionFind(), "", false},
        {"no matches", findWith("xyz", 0), "", false},
        {"matches", findWith("cafe", 7, 1), "2 of 7", true},
        {"one match", findWith("cafe", 1), "1 of 1", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        page.bar->setFind(c.find);
        EXPECT_EQ(position->text(), s(c.position));
        EXPECT_EQ(previous->isEnabled(), c.arrows);
        EXPECT_EQ(next->isEnabled(), c.arrows);
        EXPECT_TRUE(close->isEnabled());

        Requests requests(page.bar);
        QTest::mouseClick(previous, Qt::LeftButton);
        QTest::mouseClick(next, Qt::LeftButton);
        EXPECT_EQ(requests.sent, c.arrows ? (QStringList{s("previous"), s("next")}) : QStringList());
    }
}

TEST(CaptionFindBarView, EditsAreReportedAndTheHostsEchoLeavesTheCaretAlone)
{
    FindBarStage page;
    QLineEdit *field = page.bar->field();
    QSignalSpy edits(page.bar, &CaptionFindBar::queryEdited);
    page.bar->focusField();

    QTest::keyClicks(field, s("caf"));
    ASSERT_EQ(edits.size(), 3);
    EXPECT_EQ(edits.at(2).at(0).toString(), s("caf"));

    // The host searches and sets the find back after every edit: the same query must not
    // put the caret at the end while the user types in the middle.
    field->setCursorPosition(1);
    page.bar->setFind(findWith("caf", 2));
    EXPECT_EQ(field->cursorPosition(), 1);
    QTest::keyClick(field, Qt::Key_X);
    EXPECT_EQ(field->text(), s("cxaf"));
    EXPECT_EQ(edits.last().at(0).toString(), s("cxaf"));

    // Another query (find cleared by a close elsewhere) replaces the text without
    // counting as an edit.
    const qsizetype before = edits.size();
    page.bar->setFind(CaptionFind());
    EXPECT_EQ(field->text(), QString());
    EXPECT_EQ(edits.size(), before);
}

TEST(CaptionFindBarView, Screenshots)
{
    struct Case
    {
        const char *name;
        CaptionFind find;
        const char *typed;
        const char *position;
    };
    const Case cases[] = {
        {"caption-find-bar-empty", CaptionFind(), "", ""},
        {"caption-find-bar-matches", findWith("derivative", 7, 1), "derivative", "2 of 7"},
        {"caption-find-bar-no-matches", findWith("xyzzy", 0), "xyzzy", ""},
    };
    for (const Case &c : cases) {
        FindBarStage page;
        page.bar->setFind(c.find);
        for (const Appearance appearance : appearances) {
            SCOPED_TRACE(std::string(c.name) + (appearance == Appearance::dark ? " dark" : " light"));
            const QImage image = page.stage.shoot(s(c.name), appearance);

            QLineEdit *field = page.bar->field();
            EXPECT_EQ(field->text(), s(c.typed));
            EXPECT_EQ(field->placeholderText(), s("Find in captions"));
            EXPECT_TRUE(field->isVisible());
            EXPECT_EQ(page.child<QLabel>("caption-find-position")->text(), s(c.position));
            EXPECT_EQ(page.child("caption-find-previous")->toolTip(), s("Previous match (Shift+Return)"));
            EXPECT_EQ(page.child("caption-find-previous")->accessibleName(), s("Previous match"));
            EXPECT_EQ(page.child("caption-find-next")->toolTip(), s("Next match (Return)"));
            EXPECT_EQ(page.child("caption-find-next")->accessibleName(), s("Next match"));
            EXPECT_EQ(page.child("caption-find-close")->toolTip(), s("Close find (Esc)"));
            EXPECT_EQ(page.child("caption-find-close")->accessibleName(), s("Close find"));

            // At most 420 wide, centred; the controls inside the capsule, in order.
            const QRect bar = page.bar->geometry();
            EXPECT_EQ(bar.width(), CaptionFindBar::maximumBarWidth);
            EXPECT_EQ(bar.x() * 2 + bar.width(), page.stage.window().width());
            int left = 12;
            for (const char *name : {"caption-find-field", "caption-find-position", "caption-find-previous",
                                     "caption-find-next", "caption-find-close"}) {
                const QRect control = page.child<QWidget>(name)->geometry();
                EXPECT_GE(control.left(), left) << name;
                EXPECT_GE(control.top(), 0) << name;
                EXPECT_LE(control.bottom(), bar.height() - 1) << name;
                left = control.right();
            }
            EXPECT_LE(left, bar.width() - 12);
            // The whole position text fits its label.
            const auto *position = page.child<QLabel>("caption-find-position");
            EXPECT_GE(position->width(), position->fontMetrics().horizontalAdvance(position->text()));

            // Glass of the appearance, unlike the page around it.
            const QColor around = ScreenshotStage::colorAt(image, {4, 4});
            const QColor glass = ScreenshotStage::colorAt(image, QPointF(bar.left() + bar.width() * 0.45, bar.top() + 3));
            EXPECT_NE(glass, around);
            EXPECT_EQ(glass.lightness() < 128, appearance == Appearance::dark);
        }
    }
}

TEST(CaptionFont, TheTextStylesSizeScaledInTheRegularWeight)
{
    struct Case
    {
        TextStyle style;
        double scale;
        int pixelSize;
    };
    const Case cases[] = {
        {TextStyle::callout, 0.85, 10}, {TextStyle::callout, 1.0, 12}, {TextStyle::callout, 1.2, 14},
        {TextStyle::callout, 1.45, 17}, {TextStyle::title3, 0.85, 13}, {TextStyle::title3, 1.0, 15},
        {TextStyle::title3, 1.2, 18},   {TextStyle::title3, 1.45, 22}, {TextStyle::headline, 1.0, 13},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.style) << " at " << c.scale);
        const QFont font = captionFont(c.style, c.scale);
        EXPECT_EQ(font.pixelSize(), c.pixelSize);
        // A caption in the headline style is not bold.
        EXPECT_EQ(font.weight(), QFont::Normal);
        EXPECT_EQ(font.family(), textStyleFont(c.style).family());
    }
}

} // namespace

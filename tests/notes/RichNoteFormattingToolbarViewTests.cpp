// The formatting toolbar and the editor as a person sees them, in both appearances: every
// format, the toolbar, an empty note and Chinese text. The PNGs land in the build's
// screenshots folder.

#include "notes/RichNoteEditor.h"
#include "notes/RichNoteFormattingToolbar.h"
#include "notes/RichNoteTestDocuments.h"
#include "support/AccessibilityEventLog.h"
#include "support/ScreenshotStage.h"
#include "support/TestStrings.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAbstractScrollArea>
#include <QTextBlock>
#include <QTextDocument>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace RichNoteTestDocuments;
using BlockType = RichBlock::BlockType;

namespace {

// Gives the buttons from left to right, since findChildren follows the object tree and not the
// layout. x() is relative to the parent, so the order means something only while the buttons share
// one parent and have been laid out.
QList<QAbstractButton *> toolbarButtons(const QWidget &toolbar)
{
    QList<QAbstractButton *> buttons = toolbar.findChildren<QAbstractButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](const QAbstractButton *a, const QAbstractButton *b) { return a->x() < b->x(); });
    return buttons;
}

// The screenshot test depends on two things here: the heading is the first block, where it looks
// for ink, and there is exactly one link, which it counts. The other blocks cover a list nested in
// a list and a checklist line in each state.
RichTextDocument everyFormatNote()
{
    return RichTextDocument::withBlocks({
        heading("h1", 1, "Thermodynamics"),
        paragraph("p1", {plain("Plain, "), marked("bold", {RichMark::bold}), plain(", "),
                         marked("italic", {RichMark::italic}), plain(", "), marked("code()", {RichMark::code}),
                         plain(" and "), RichInline::link("a link", "https://example.edu"), plain(".")}),
        heading("h2", 2, "Cycles"),
        list("ul", BlockType::bulletList,
             {paragraph("u1", {plain("Carnot")}),
              list("ol", BlockType::orderedList,
                   {paragraph("o1", {plain("isothermal expansion")}), paragraph("o2", {plain("adiabatic expansion")})}),
              paragraph("u2", {plain("Stirling")})}),
        lineBlock("c1", BlockType::checklist, {plain("Read chapter four")}, 0, true),
        lineBlock("c2", BlockType::checklist, {plain("Solve the problem set")}, 0, false),
        lineBlock("q", BlockType::quote, {plain("Heat cannot of itself pass from a colder to a warmer body.")}),
        codeBlock("k", "efficiency = 1 - cold / hot", QStringLiteral("python")),
    });
}

// Wires toolbar and editor together in one column. A toolbar command goes to the editor through
// documentChanged, and a moved caret comes back through noteSelectionChanged. Text typed into the
// editor is not passed to the toolbar's setDocument, so a test that types must hand the document
// over itself.
struct EditorPage
{
    explicit EditorPage(const RichTextDocument &document, QSize size = {520, 520})
        : stage(size)
    {
        // The layout makes the toolbar and the editor children of this column, so the pointers
        // kept in the struct own nothing.
        auto *column = new QWidget;
        auto *layout = new QVBoxLayout(column);
        layout->setContentsMargins(12, 8, 12, 12);
        layout->setSpacing(4);
        toolbar = new RichNoteFormattingToolbar;
        editor = new RichNoteEditor;
        editor->setTextAccessibility(RichNoteTextAccessibility{s("Note"), s("Write a note")});
        layout->addWidget(toolbar);
        layout->addWidget(editor, 1);
        // Both sides start from the same document before the signals are connected, so setting it
        // up triggers no exchange between them.
        editor->setDocument(document);
        toolbar->setDocument(document);
        QObject::connect(toolbar, &RichNoteFormattingToolbar::documentChanged, editor, &RichNoteEditor::setDocument);
        QObject::connect(editor, &RichNoteEditor::noteSelectionChanged, toolbar, &RichNoteFormattingToolbar::setSelection);
        // With the editor's text document at hand, the toolbar can read the text shown there
        // instead of rendering the note itself.
        toolbar->setTextWidget(editor, static_cast<QTextEdit *>(editor)->document());
        stage.setContent(column, {});
    }
    ScreenshotStage stage;
    RichNoteFormattingToolbar *toolbar = nullptr;
    RichNoteEditor *editor = nullptr;
};

} // namespace

TEST(RichNoteFormattingToolbarView, ButtonsInOrderWithTheirLabels)
{
    RichNoteFormattingToolbar toolbar;
    toolbar.resize(400, 32);
    toolbar.show();
    // The positions checked below exist only once the window is shown and its layout has run.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&toolbar));
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&toolbar);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::ToolBar);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Note formatting");
    EXPECT_EQ(accessible->childCount(), 1); // the scrolling row holds the buttons
    QStringList names;
    for (const QAbstractButton *button : toolbarButtons(toolbar)) {
        names.append(button->accessibleName());
        EXPECT_EQ(button->toolTip(), button->accessibleName());
        EXPECT_EQ(button->size(), QSize(28, 26));
    }
    EXPECT_EQ(names, (QStringList{"Bold", "Italic", "Code", "Heading", "Bulleted list", "Toggle checklist", "Quote"}));
    const auto buttons = toolbarButtons(toolbar);
    // QRect::right() is x + width - 1, hence the extra 1. With a button 28 wide at x 0, right() is
    // 27, and a neighbour at 32 gives 32 - 27 - 1 = 4, the gap.
    EXPECT_EQ(buttons[1]->x() - buttons[0]->geometry().right() - 1, 4);
    const QWidget *divider = toolbar.findChild<QWidget *>(QStringLiteral("formattingDivider"));
    ASSERT_NE(divider, nullptr);
    EXPECT_EQ(divider->height(), 18);
    // The divider belongs between the third button, Code, and the fourth, Heading, which separates
    // the mark commands from the block commands.
    EXPECT_GT(divider->x(), buttons[2]->x());
    EXPECT_LT(divider->x(), buttons[3]->x());
    // Narrow: it scrolls sideways, without scroll bars.
    for (const QAbstractScrollArea *area : toolbar.findChildren<QAbstractScrollArea *>()) {
        EXPECT_EQ(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        EXPECT_EQ(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    }
}

// Each command is run on a toolbar without an editor, so the result can come only from the
// document and selection set on it.
TEST(RichNoteFormattingToolbarView, EachButtonRunsItsCommandOnTheBoundValues)
{
    RichNoteFormattingToolbar toolbar;
    QSignalSpy changes(&toolbar, &RichNoteFormattingToolbar::documentChanged);
    const RichTextDocument note = RichTextDocument::withBlocks({paragraph("a", {plain("Alpha")}), paragraph("b", {plain("Beta")})});
    struct ButtonCase
    {
        const char *label;
        std::function<bool(const RichTextDocument &)> holds;
    };
    // Each check looks at the second block. The mark checks compare the whole list of marks, so an
    // additional mark fails them too.
    const ButtonCase cases[] = {
        {"Bold", [](const RichTextDocument &d) { return d.blocks[1].children[0].marks == std::vector{RichMark::bold}; }},
        {"Italic", [](const RichTextDocument &d) { return d.blocks[1].children[0].marks == std::vector{RichMark::italic}; }},
        {"Code", [](const RichTextDocument &d) { return d.blocks[1].children[0].marks == std::vector{RichMark::code}; }},
        {"Heading", [](const RichTextDocument &d) { return d.blocks[1].type == BlockType::heading && d.blocks[1].level == 2; }},
        {"Bulleted list", [](const RichTextDocument &d) { return d.blocks[1].type == BlockType::bulletList; }},
        {"Toggle checklist", [](const RichTextDocument &d) { return d.blocks[1].type == BlockType::checklist; }},
        {"Quote", [](const RichTextDocument &d) { return d.blocks[1].type == BlockType::quote; }},
    };
    for (const ButtonCase &c : cases) {
        SCOPED_TRACE(c.label);
        // Setting the note again for each case keeps the result of one command from becoming the
        // input of the next.
        toolbar.setDocument(note);
        // "Alpha" takes positions 0 to 4 and its line end 5, so 7 lies inside "Beta". The length
        // is 0: a bare caret is enough for a command to act on its line.
        toolbar.setSelection(RichTextSelection(7, 0));
        QAbstractButton *button = nullptr;
        // The button is found by its accessible name, so this loop does not depend on where the
        // buttons stand.
        for (QAbstractButton *candidate : toolbarButtons(toolbar)) {
            if (candidate->accessibleName() == QString::fromUtf8(c.label))
                button = candidate;
        }
        ASSERT_NE(button, nullptr);
        // Counting from before the click shows that one press emits exactly one change, not
        // several.
        const int before = int(changes.count());
        button->click();
        ASSERT_EQ(changes.count(), before + 1);
        const RichTextDocument result = changes.last().at(0).value<RichTextDocument>();
        EXPECT_TRUE(c.holds(result));
        // The line without the caret must come back untouched.
        EXPECT_EQ(result.blocks[0], note.blocks[0]);
    }
    // Also when nothing changes, the document is handed on.
    toolbar.setDocument(RichTextDocument::withBlocks({codeBlock("k", "x", std::nullopt)}));
    // Bold has no effect on a code block, so the document handed on equals the one set.
    toolbar.setSelection({});
    toolbarButtons(toolbar).at(0)->click();
    EXPECT_EQ(changes.last().at(0).value<RichTextDocument>(), RichTextDocument::withBlocks({codeBlock("k", "x", std::nullopt)}));
}

// Lines with their marks; positions in the text: "Alpha" 0-4, "Beta" 6-9, "x" 11, the code
// block from 13.
RichTextDocument markedLinesNote()
{
    // The second line is bold only in its last two letters, which tells a rule about whole lines
    // from one about the character at the caret. The code block carries no code mark, so Code has
    // to be checked there because of the block's type.
    return RichTextDocument::withBlocks({
        paragraph("p1", {marked("Alpha", {RichMark::bold})}),
        paragraph("p2", {plain("Be"), marked("ta", {RichMark::bold})}),
        paragraph("p3", {marked("x", {RichMark::italic, RichMark::code})}),
        codeBlock("k", "efficiency", std::nullopt),
    });
}

TEST(RichNoteFormattingToolbarView, TheMarkButtonsAreCheckedWhereEveryRunOfTheSelectedLinesCarriesTheirMark)
{
    struct MarkCase
    {
        const char *where;
        RichTextSelection selection;
        bool bold;
        bool italic;
        bool code;
    };
    // The selection is a start and a length: (2, 6) runs from 2 to 8 and touches both of the first
    // two lines, and the plain "Be" is enough to uncheck Bold. Position 400 is beyond the text and
    // counts as the last line, the code block, so Code is checked.
    const MarkCase cases[] = {
        {"a caret in the bold line", RichTextSelection(2, 0), true, false, false},
        {"a caret in the half bold line", RichTextSelection(7, 0), false, false, false},
        {"both lines", RichTextSelection(2, 6), false, false, false},
        {"the italic code line", RichTextSelection(11, 0), false, true, true},
        {"the code block", RichTextSelection(14, 0), false, false, true},
        {"a caret past the end", RichTextSelection(400, 0), false, false, true},
    };
    // The toolbar alone renders the note itself; beside the editor it reads the editor's text.
    RichNoteFormattingToolbar alone;
    alone.setDocument(markedLinesNote());
    EditorPage page(markedLinesNote());
    page.toolbar->setDocument(markedLinesNote());
    // Both toolbars must give the same answers, whether they read the editor's text or their own
    // rendering of the note.
    for (RichNoteFormattingToolbar *toolbar : {&alone, page.toolbar}) {
        for (const MarkCase &c : cases) {
            SCOPED_TRACE(c.where);
            toolbar->setSelection(c.selection);
            const std::pair<const char *, bool> expected[] = {{"Bold", c.bold}, {"Italic", c.italic}, {"Code", c.code}};
            for (const auto &[label, checked] : expected) {
                QAbstractButton *button = toolbar->button(s(label));
                ASSERT_NE(button, nullptr);
                EXPECT_TRUE(button->isCheckable()) << label;
                EXPECT_EQ(button->isChecked(), checked) << label;
                // As a screen reader reads it.
                QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
                ASSERT_NE(accessible, nullptr);
                EXPECT_TRUE(accessible->state().checkable) << label;
                // The accessible state is made of bit-fields, so it is cast to bool before it is
                // compared with one.
                EXPECT_EQ(bool(accessible->state().checked), checked) << label;
            }
        }
    }
    // The block commands are no toggles.
    for (const char *label : {"Heading", "Bulleted list", "Toggle checklist", "Quote"})
        EXPECT_FALSE(page.toolbar->button(s(label))->isCheckable()) << label;
}

// Follows the whole loop between the two widgets: the caret moves the button's state, the button
// changes the text, and the new text sets the button's state again without another caret move by
// the test.
TEST(RichNoteFormattingToolbarView, BoldFollowsTheCaretAndItsOwnPressAndTellsAScreenReader)
{
    EditorPage page(markedLinesNote());
    page.stage.window().show();
    // The window has to be active and not just visible, because QApplication::focusWidget() below
    // names a widget only in an active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page.stage.window()));
    QAbstractButton *bold = page.toolbar->button(s("Bold"));
    ASSERT_NE(bold, nullptr);
    page.editor->setFocus();
    AccessibilityEventLog log;

    // The caret moved by the keyboard into the bold line.
    QTextCursor cursor = page.editor->textCursor();
    // Position 7 is in the second line, so Up leads to the bold first line and Down leads back.
    cursor.setPosition(7);
    page.editor->setTextCursor(cursor);
    EXPECT_FALSE(bold->isChecked());
    QTest::keyClick(page.editor, Qt::Key_Up);
    EXPECT_TRUE(bold->isChecked());
    EXPECT_FALSE(log.of(QAccessible::StateChanged, bold).isEmpty());

    // Back on the half bold line, a click on Bold makes it all bold and checks the button;
    // the keyboard stays in the text.
    QTest::keyClick(page.editor, Qt::Key_Down);
    EXPECT_FALSE(bold->isChecked());
    // Moving the caret has already logged state changes of this button. Without clearing them, the
    // check after the click would pass on the old events.
    log.clear();
    QTest::mouseClick(bold, Qt::LeftButton);
    // The two runs stay separate although their marks are now equal, so the expected value has two
    // children and not one "Beta".
    EXPECT_EQ(page.editor->noteDocument().blocks.at(1).children,
              (std::vector{marked("Be", {RichMark::bold}), marked("ta", {RichMark::bold})}));
    EXPECT_TRUE(bold->isChecked());
    EXPECT_FALSE(log.of(QAccessible::StateChanged, bold).isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), page.editor);

    // Seen checked on its plate in both appearances, Italic beside it without one.
    const QAbstractButton *italic = page.toolbar->button(s("Italic"));
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = page.stage.shoot(s("note-toolbar-bold-checked"), appearance);
        // Three points in from the top left corner is within the button's plate but clear of the
        // letter in its middle, so the colour read is the background alone.
        const QPointF corner(3, 3);
        // The button sits inside the toolbar's scrolling row, so its origin is mapped to the
        // window before it is used as a place in the image.
        const QColor plate = ScreenshotStage::colorAt(image, QPointF(bold->mapTo(&page.stage.window(), QPoint())) + corner);
        const QColor plain = ScreenshotStage::colorAt(image, QPointF(italic->mapTo(&page.stage.window(), QPoint())) + corner);
        // The shade over the background gives the expected reds: 255 * 0.88 is about 224 in light,
        // and 255 * 0.14 is about 36 in dark. The tolerance of 2 absorbs rounding when colours are
        // blended.
        const bool dark = appearance == Appearance::dark;
        // The faint shade: black at 12 % on white, white at 14 % on black.
        EXPECT_NEAR(plate.red(), dark ? 36 : 224, 2);
        EXPECT_NEAR(plain.red(), dark ? 0 : 255, 2);
    }
}

// The images are for people to look at; the checks only make sure that text, symbol and link were
// really drawn in colours that suit the appearance.
TEST(RichNoteEditorScreenshots, EveryFormatWithTheToolbar)
{
    EditorPage page(everyFormatNote());
    for (const Appearance appearance : appearances) {
        SCOPED_TRACE(nameOf(appearance));
        const QImage image = page.stage.shoot(s("note-editor-formats"), appearance);
        const bool dark = appearance == Appearance::dark;
        // Ink in the editor's first line (the heading) and in the toolbar's Bold symbol.
        const QRect editorArea = page.editor->geometry();
        // The strongest ink is the brightest value in the dark and the darkest in the light, so
        // the comparison turns round with the appearance. The area is taken from geometry(), which
        // is relative to the column, and so fits the image only while the column starts at the
        // window's corner.
        const int headingInk = ScreenshotStage::strongestInk(
            image, QRectF(editorArea.left() + 4, editorArea.top() + 4, 200, 24), dark);
        EXPECT_TRUE(dark ? headingInk > 200 : headingInk < 60) << headingInk;
        const QAbstractButton *bold = toolbarButtons(*page.toolbar).at(0);
        const QRectF boldArea(bold->mapTo(&page.stage.window(), QPoint(0, 0)), QSizeF(bold->size()));
        const int boldInk = ScreenshotStage::strongestInk(image, boldArea, dark);
        // The limits are looser than for the heading, so a thin or softened symbol still passes
        // while a blank button does not.
        EXPECT_TRUE(dark ? boldInk > 90 : boldInk < 170) << boldInk;
        // Links in the link colour of the appearance (not the light one in the dark).
        const QTextDocument &text = *static_cast<QTextEdit *>(page.editor)->document();
        // The count keeps the colour check from passing unnoticed when no link was rendered at
        // all.
        int links = 0;
        for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (format.isAnchor()) {
                    ++links;
                    // The palette is read after the shot, so the link must have been recoloured
                    // for this appearance. A colour left over from the previous one fails on the
                    // second pass.
                    EXPECT_EQ(format.foreground().color(), page.editor->palette().color(QPalette::Link));
                }
            }
        }
        EXPECT_EQ(links, 1);
    }
}

TEST(RichNoteEditorScreenshots, EmptyNoteAndChineseText)
{
    // An empty note still has the blocks from emptyBlocks(), and the placeholder has to be set
    // with them in place.
    EditorPage empty(RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()), {520, 200});
    // Nothing is measured in these images; only the placeholder text is checked below.
    for (const Appearance appearance : appearances)
        empty.stage.shoot(s("note-editor-empty"), appearance);
    EXPECT_EQ(empty.editor->placeholderText(), s("Write a note"));

    // The Chinese text includes a bold run within a paragraph, so the image shows both weights
    // side by side.
    EditorPage chinese(RichTextDocument::withBlocks(
                           {heading("h", 1, s("热力学第二定律")),
                            paragraph("p1", {plain(s("孤立系统的熵永不减少。可逆过程保持熵不变，而不可逆过程使熵增加。")),
                                             marked(s("卡诺循环"), {RichMark::bold}), plain(s("给出了热机效率的上限。"))}),
                            paragraph("p2", {plain(s("克劳修斯不等式把这一结论推广到任意循环，"
                                                     "并引出了熵作为状态函数的定义。"))})}),
                       {520, 260});
    for (const Appearance appearance : appearances) {
        const QImage image = chinese.stage.shoot(s("note-editor-chinese"), appearance);
        const bool dark = appearance == Appearance::dark;
        const QRect editorArea = chinese.editor->geometry();
        // Starting 40 below the editor's top skips the heading, so the ink found comes from the
        // body text. Glyphs that were missing or drawn in the background colour would leave the
        // area blank and fail.
        const int ink = ScreenshotStage::strongestInk(
            image, QRectF(editorArea.left() + 4, editorArea.top() + 40, 300, 40), dark);
        EXPECT_TRUE(dark ? ink > 200 : ink < 60) << ink;
    }
}

// The note editor as a widget: typing and reading back, renders from outside, stamps, link
// clicks under the link rule, pastes, and what assistive software reads.

#include "notes/RichNoteEditor.h"
#include "notes/RichNoteTestDocuments.h"
#include "notes/RichTextAttributeMapping.h"
#include "support/EventLoopWaits.h"
#include "support/TestStrings.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace RichNoteTestDocuments;
using BlockType = RichBlock::BlockType;

namespace {

// Receives the URLs the desktop would open, by scheme.
class DesktopUrlRecorder final : public QObject
{
    Q_OBJECT

public:
    DesktopUrlRecorder()
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "voxtide", "javascript", "smb"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "openUrl");
    }
    ~DesktopUrlRecorder() override
    {
        for (const char *scheme : {"http", "https", "mailto", "file", "voxtide", "javascript", "smb"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;

public Q_SLOTS:
    void openUrl(const QUrl &url) { opened.append(url); }
};

struct ShownEditor
{
    ShownEditor()
    {
        editor.resize(480, 320);
        editor.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&editor));
    }
    QTextDocument &text() { return *static_cast<QTextEdit &>(editor).document(); }
    void placeCaret(int position)
    {
        QTextCursor cursor(&text());
        cursor.setPosition(position);
        editor.setTextCursor(cursor);
    }
    RichNoteEditor editor;
};

RichTextDocument linkNote()
{
    return RichTextDocument::withBlocks(
        {paragraph("p", {RichInline::link("web", "https://example.edu/x"), plain(" "),
                         RichInline::link("moment", "voxtide://recording/r1?t=5000"), plain(" "),
                         RichInline::link("file", "file:///etc/passwd"), plain(" "),
                         RichInline::link("script", "javascript:alert(1)")})});
}

} // namespace

TEST(RichNoteEditorView, TypingReachesTheOwnerWithoutRendering)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    QSignalSpy edits(&editor, &RichNoteEditor::documentEdited);
    editor.setDocument(RichTextDocument::withBlocks(
        {list("L", BlockType::bulletList, {paragraph("i", {plain("item")})}), paragraph("p", {plain("Hello")})}));
    EXPECT_EQ(edits.count(), 0); // a render is not an edit
    shown.placeCaret(shown.text().characterCount() - 1);
    editor.setFocus();
    QTest::keyClicks(&editor, QStringLiteral("!"));
    ASSERT_EQ(edits.count(), 1);
    RichTextDocument edited = edits.last().at(0).value<RichTextDocument>();
    EXPECT_EQ(edited.blocks.at(1).children, std::vector{plain("Hello!")});
    // The owner hands the edited document back: nothing is rendered, so the edit stays undoable.
    editor.setDocument(edited);
    EXPECT_TRUE(shown.text().isUndoAvailable());
    // The same note back from the store or the server, in its stored form (a paragraph keeps
    // no level or checked state there): the text stands for it already, nothing is rendered.
    const RichTextDocument stored = RichTextDocument::fromJson(edited.toJson());
    ASSERT_NE(stored, edited);
    editor.setDocument(stored);
    EXPECT_TRUE(shown.text().isUndoAvailable());

    // Return after a bullet item gives a line without a bullet, which still reads back as an
    // item of the list (with an id of its own).
    shown.placeCaret(shown.text().findBlockByNumber(0).length() - 1);
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("next"));
    EXPECT_EQ(shown.text().findBlockByNumber(1).text(), u"next");
    edited = edits.last().at(0).value<RichTextDocument>();
    ASSERT_EQ(edited.blocks.at(0).items.size(), 2u);
    EXPECT_EQ(edited.blocks[0].items[0].id, u"i");
    EXPECT_TRUE(isFreshId(edited.blocks[0].items[1].id));
    EXPECT_EQ(edited.blocks[0].items[1].children, std::vector{plain("next")});
    EXPECT_EQ(editor.noteDocument(), edited);
}

TEST(RichNoteEditorView, AnOutsideChangeRendersAndClampsTheSelection)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    editor.setDocument(RichTextDocument::withBlocks({paragraph("p", {plain("A long first paragraph")})}));
    QSignalSpy selections(&editor, &RichNoteEditor::noteSelectionChanged);
    QTextCursor cursor(&shown.text());
    cursor.setPosition(10);
    cursor.setPosition(20, QTextCursor::KeepAnchor);
    editor.setTextCursor(cursor);
    ASSERT_EQ(selections.count(), 1);
    EXPECT_EQ(editor.selection(), RichTextSelection(10, 10));

    editor.setDocument(RichTextDocument::withBlocks({paragraph("q", {plain("Short text")})}));
    EXPECT_EQ(shown.text().toPlainText(), u"Short text");
    EXPECT_EQ(editor.textCursor().selectionStart(), 10);
    EXPECT_EQ(editor.textCursor().selectionEnd(), 10);
    EXPECT_EQ(selections.count(), 1); // the editor's own change does not move the binding

    editor.setSelection(RichTextSelection(-5, -1));
    EXPECT_EQ(editor.selection(), RichTextSelection(0, 0));
    editor.setSelection(RichTextSelection(4, 100));
    editor.setDocument(RichTextDocument::withBlocks({paragraph("r", {plain("Other")})}));
    EXPECT_EQ(editor.textCursor().selectionStart(), 4);
    EXPECT_EQ(editor.textCursor().selectionEnd(), 5);
}

TEST(RichNoteEditorView, StampsStartNewLinesAndMoveTheCaret)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    editor.setDocument(RichTextDocument::withBlocks({paragraph("p", {plain("Hello")})}));
    const RichNoteStamp stamp{QStringLiteral("[00:05]"), QStringLiteral("voxtide://recording/r1?t=5000")};
    editor.setParagraphStamp([&] { return std::optional(stamp); });
    QSignalSpy edits(&editor, &RichNoteEditor::documentEdited);
    shown.placeCaret(5);
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_Return);
    QTest::keyClicks(&editor, QStringLiteral("W"));
    EXPECT_EQ(shown.text().findBlockByNumber(1).text(), u"[00:05] W");
    EXPECT_EQ(editor.textCursor().position(), 6 + 9);
    EXPECT_EQ(editor.selection(), RichTextSelection(15, 0));
    const RichTextDocument edited = edits.last().at(0).value<RichTextDocument>();
    EXPECT_EQ(edited.blocks.at(1).children,
              (std::vector{RichInline::link("[00:05]", "voxtide://recording/r1?t=5000"), plain(" W")}));
    // Typing on in the line stamps nothing more.
    QTest::keyClicks(&editor, QStringLiteral("x"));
    EXPECT_EQ(shown.text().findBlockByNumber(1).text(), u"[00:05] Wx");

    // Stamps directly: never at the very end, never with a link that is no URL; a stamp
    // after the caret leaves it.
    const int end = shown.text().characterCount() - 1;
    EXPECT_FALSE(editor.insertStamp(stamp, end));
    EXPECT_FALSE(editor.insertStamp({QStringLiteral("[x]"), QStringLiteral("not a url")}, 0));
    shown.placeCaret(2);
    EXPECT_TRUE(editor.insertStamp(stamp, 3));
    EXPECT_EQ(editor.textCursor().position(), 2);
    EXPECT_TRUE(editor.insertStamp(stamp, 2));
    EXPECT_EQ(editor.textCursor().position(), 10);
}

TEST(RichNoteEditorView, NoStampWhileComposing)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    editor.setDocument(RichTextDocument::withBlocks({paragraph("p", {plain("Hi")})}));
    int asked = 0;
    editor.setParagraphStamp([&] {
        ++asked;
        return std::optional(RichNoteStamp{QStringLiteral("[00:01]"), QStringLiteral("voxtide://recording/r?t=1")});
    });
    shown.placeCaret(2);
    editor.setFocus();
    QTest::keyClick(&editor, Qt::Key_Return);
    QInputMethodEvent composing(QStringLiteral("ni"), {});
    QApplication::sendEvent(&editor, &composing);
    EXPECT_EQ(shown.text().findBlockByNumber(1).text(), QString());
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("你"));
    QApplication::sendEvent(&editor, &commit);
    EXPECT_EQ(shown.text().findBlockByNumber(1).text(), u"[00:01] 你");
    EXPECT_GE(asked, 1);
}

TEST(RichNoteEditorView, LinksOpenOnlyByTheRule)
{
    DesktopUrlRecorder desktop;
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    editor.setDocument(linkNote());
    const QUrl web(QStringLiteral("https://example.edu/x"));
    const QUrl moment(QStringLiteral("voxtide://recording/r1?t=5000"));
    const QUrl file(QStringLiteral("file:///etc/passwd"));
    const QUrl script(QStringLiteral("javascript:alert(1)"));

    // Without link handling: web and mail links go to the desktop, nothing else anywhere.
    EXPECT_TRUE(editor.openLink(web));
    EXPECT_FALSE(editor.openLink(moment));
    EXPECT_FALSE(editor.openLink(file));
    EXPECT_FALSE(editor.openLink(script));
    EXPECT_EQ(desktop.opened, QList<QUrl>{web});

    // With it: the owner's open gets the allowed links; a recording's moment never reaches
    // the desktop, even when the owner does not handle it.
    QList<QUrl> offered;
    bool handles = true;
    editor.setLinkHandling(RichNoteLinkHandling{[&](const QUrl &url) {
                                                    offered.append(url);
                                                    return handles;
                                                },
                                                [](const QUrl &) { return std::optional<QString>(); }});
    desktop.opened.clear();
    EXPECT_TRUE(editor.openLink(moment));
    EXPECT_FALSE(editor.openLink(file));
    EXPECT_FALSE(editor.openLink(script));
    handles = false;
    EXPECT_FALSE(editor.openLink(moment));
    EXPECT_TRUE(editor.openLink(web)); // not handled by the owner: the desktop opens it
    EXPECT_EQ(offered, (QList<QUrl>{moment, moment, web}));
    EXPECT_EQ(desktop.opened, QList<QUrl>{web});

    // A click on the link text follows it.
    handles = true;
    offered.clear();
    QTextCursor inside(&shown.text());
    inside.setPosition(2);
    const QPoint at = editor.cursorRect(inside).center();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(offered, QList<QUrl>{web});
    // A click on a link of another scheme does nothing.
    offered.clear();
    inside.setPosition(int(QStringLiteral("web moment f").size()));
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, editor.cursorRect(inside).center());
    EXPECT_TRUE(offered.isEmpty());
}

TEST(RichNoteEditorView, PastesKeepOnlyWhatANoteHolds)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    QSignalSpy edits(&editor, &RichNoteEditor::documentEdited);
    editor.setDocument(RichTextDocument::withBlocks(
        {list("L", BlockType::bulletList, {paragraph("i", {plain("item ")})}), paragraph("p", {plain("Body")})}));
    shown.placeCaret(shown.text().findBlockByNumber(0).length() - 1);

    auto *html = new QMimeData;
    html->setHtml(QStringLiteral("<span style=\"color:#ff0000;font-size:48px\">red</span> <b>bold</b> "
                                 "<a href=\"https://ok.example\">ok</a> <a href=\"file:///etc/passwd\">bad</a>"
                                 "<img src=\"x.png\">"));
    QGuiApplication::clipboard()->setMimeData(html);
    editor.paste();
    RichTextDocument edited = edits.last().at(0).value<RichTextDocument>();
    ASSERT_EQ(edited.blocks.at(0).items.size(), 1u);
    EXPECT_EQ(edited.blocks[0].items[0].id, u"i"); // the pasted text joins the item's line
    EXPECT_EQ(edited.blocks[0].items[0].children,
              (std::vector{plain("item red "), marked("bold", {RichMark::bold}), plain(" "),
                           RichInline::link("ok", "https://ok.example"), plain(" bad")}));
    // No colour and no size came along.
    const QTextBlock item = shown.text().findBlockByNumber(0);
    for (auto it = item.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        if (!format.isAnchor()) {
            EXPECT_FALSE(format.hasProperty(QTextFormat::ForegroundBrush)) << it.fragment().text().toStdString();
        }
        EXPECT_EQ(format.fontPointSize(), RichTextAttributeMapping::systemFont().pointSizeF());
    }

    // Plain text pastes as plain text, its lines as new lines of the list.
    auto *plainText = new QMimeData;
    plainText->setText(QStringLiteral("one\ntwo"));
    QGuiApplication::clipboard()->setMimeData(plainText);
    editor.paste();
    edited = edits.last().at(0).value<RichTextDocument>();
    ASSERT_EQ(edited.blocks.at(0).items.size(), 2u);
    EXPECT_EQ(edited.blocks[0].items[1].children, std::vector{plain("two")});

    // A copy inside the editor and a paste back keep the marks.
    QTextCursor bold(&shown.text());
    const int boldStart = int(QStringLiteral("\u2022 item red ").size());
    bold.setPosition(boldStart);
    bold.setPosition(boldStart + 4, QTextCursor::KeepAnchor);
    editor.setTextCursor(bold);
    editor.copy();
    const QTextBlock body = shown.text().lastBlock();
    shown.placeCaret(body.position() + body.length() - 1);
    editor.paste();
    edited = edits.last().at(0).value<RichTextDocument>();
    EXPECT_EQ(edited.blocks.back().children, (std::vector{plain("Body"), marked("bold", {RichMark::bold})}));
}

TEST(RichNoteEditorView, AssistiveSoftwareReadsTheTextsAndLinkNames)
{
    ShownEditor shown;
    RichNoteEditor &editor = shown.editor;
    editor.setTextAccessibility(RichNoteTextAccessibility{QStringLiteral("Note"), QStringLiteral("Write a note")});
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&editor);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Note");
    EXPECT_EQ(editor.placeholderText(), u"Write a note");
    editor.setTextAccessibility(RichNoteTextAccessibility{QStringLiteral("Quick note"), std::nullopt});
    EXPECT_EQ(accessible->text(QAccessible::Name), u"Quick note");
    EXPECT_EQ(editor.placeholderText(), QString());

    // Named links get their name as tool tip and one action per URL; unnamed ones neither.
    RichTextDocument note = RichTextDocument::withBlocks(
        {paragraph("p", {RichInline::link("[00:05]", "voxtide://recording/r1?t=5000"), plain(" and "),
                         RichInline::link("again", "voxtide://recording/r1?t=5000"), plain(" "),
                         RichInline::link("web", "https://example.edu")})});
    editor.setLinkHandling(RichNoteLinkHandling{[](const QUrl &) { return true; }, [](const QUrl &url) {
                                                    return url.scheme() == u"voxtide"
                                                               ? std::optional(QStringLiteral("Jump to 00:05"))
                                                               : std::nullopt;
                                                }});
    editor.setDocument(note);
    ASSERT_EQ(editor.linkActions().size(), 1u);
    EXPECT_EQ(editor.linkActions()[0].first, u"Jump to 00:05");
    const QTextBlock block = shown.text().begin();
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat format = it.fragment().charFormat();
        const bool named = format.anchorHref().startsWith(u"voxtide:");
        EXPECT_EQ(format.toolTip(), named ? QStringLiteral("Jump to 00:05") : QString()) << it.fragment().text().toStdString();
    }
    // A link written later (a stamp) gets its name too; its URL is already among the actions.
    ASSERT_TRUE(editor.insertStamp({QStringLiteral("[00:09]"), QStringLiteral("voxtide://recording/r1?t=9000")}, 0));
    EXPECT_EQ(shown.text().begin().begin().fragment().text(), u"[00:09]");
    EXPECT_EQ(shown.text().begin().begin().fragment().charFormat().toolTip(), u"Jump to 00:05");
    EXPECT_EQ(editor.linkActions().size(), 2u);

    // Hovering the named link shows its name.
    editor.resize(400, 200);
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    QTextCursor onLink(&shown.text());
    onLink.setPosition(8 + 3);
    const QPoint at = editor.cursorRect(onLink).center();
    QHelpEvent hover(QEvent::ToolTip, at, editor.viewport()->mapToGlobal(at));
    QApplication::sendEvent(editor.viewport(), &hover);
    EXPECT_TRUE(waitUntil([] { return QToolTip::isVisible(); }));
    EXPECT_EQ(QToolTip::text(), u"Jump to 00:05");
}

TEST(RichNoteEditorView, FocusRequestsAndHeightFitting)
{
    RichNoteEditor editor;
    int focused = 0;
    editor.setRequestsFocus(true, [&] { ++focused; });
    EXPECT_EQ(focused, 0); // not in a window yet
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    EXPECT_TRUE(waitUntil([&] { return focused == 1; }));

    // An owner that stops asking before the attempt runs gets no focus call.
    RichNoteEditor other;
    int otherFocused = 0;
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    other.setRequestsFocus(true, [&] { ++otherFocused; });
    other.setRequestsFocus(false);
    QApplication::processEvents();
    EXPECT_EQ(otherFocused, 0);

    editor.setMinimumTextHeight(80);
    EXPECT_TRUE(editor.hasHeightForWidth());
    EXPECT_EQ(editor.heightForWidth(400), 80);
    editor.setDocument(lectureNote(2000));
    EXPECT_GT(editor.heightForWidth(400), 400);
    EXPECT_GT(editor.heightForWidth(200), editor.heightForWidth(400));

    editor.setEditable(false);
    EXPECT_FALSE(editor.isEditable());
    QTest::keyClicks(&editor, QStringLiteral("x"));
    EXPECT_EQ(editor.noteDocument(), lectureNote(2000));
}

#include "RichNoteEditorViewTests.moc"

/*
 * Edits a note as rich text: it renders a RichTextDocument into the QTextDocument of a QTextEdit,
 * reads edits back through m_readBack and reports document and selection by signals. m_rendered is
 * the note the text stands for, m_unsettledRange is what changed since settle() last ran, and
 * m_updating mutes the edit and selection slots while the class itself changes text or caret. A
 * user's edit passes noteUnsettledChange, then textChanged, which may insert a stamp, reads the
 * document back, settles and emits. m_rendered has to be current before settle() runs, because the
 * link actions are built from it.
 */
#include "notes/RichNoteEditor.h"

#include "notes/NoteLinkPolicy.h"
#include "notes/RichTextAttributeMapping.h"
#include "notes/RichTextPaste.h"
#include "notes/RichTextReadBack.h"
#include "recordings/RecordingTimestampLinks.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMimeData>
#include <QSet>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// The char format of the character at `position` (the block's own format for the
// paragraph end).
QTextCharFormat editorFormatAt(const QTextDocument &text, int position)
{
    // A fragment covers a half-open range: with position 4 and length 3 it holds 4, 5 and 6, and
    // position 7 belongs to the next one. A paragraph end lies in no fragment, so it falls through
    // to the block's format, as does an empty paragraph.
    const QTextBlock block = text.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.position() <= position && position < fragment.position() + fragment.length())
            return fragment.charFormat();
    }
    return block.charFormat();
}

// The text as the positions of the mapping count it: block ends as U+2029.
QString editorRawText(const QTextDocument &text)
{
    // toPlainText would turn paragraph separators, line separators and no-break spaces into
    // ordinary newlines and spaces; the raw text keeps them apart.
    return text.toRawText();
}

} // namespace

RichNoteEditor::RichNoteEditor(QWidget *parent)
    : QTextEdit(parent)
    , m_rendered(RichTextDocument::withBlocks(RichTextDocument::emptyBlocks()))
{
    setAcceptRichText(true);
    setFrameShape(QFrame::NoFrame);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // Without tracking, moves arrive only while a button is held, and mouseMoveEvent could not
    // change the pointer over a link.
    viewport()->setMouseTracking(true);
    m_readBack = new RichTextReadBack(QTextEdit::document(), this);
    // The first rendering and settling come before the connections below, so the initial text is
    // not reported as an edit.
    RichTextAttributeMapping::render(m_rendered.blocks, *QTextEdit::document(), linkColor());
    settle();
    // Qt emits contentsChange before contentsChanged, so the changed range is already noted when
    // textChanged settles.
    connect(QTextEdit::document(), &QTextDocument::contentsChange, this, &RichNoteEditor::noteUnsettledChange);
    connect(QTextEdit::document(), &QTextDocument::contentsChanged, this, &RichNoteEditor::textChanged);
    connect(this, &QTextEdit::cursorPositionChanged, this, &RichNoteEditor::userSelectionChanged);
    connect(this, &QTextEdit::selectionChanged, this, &RichNoteEditor::userSelectionChanged);
    m_selection = currentSelection();
}

RichNoteEditor::~RichNoteEditor() = default;

void RichNoteEditor::setDocument(const RichTextDocument &document)
{
    // An owner that hands back the document it just received from documentEdited ends here, which
    // keeps the caret and the undo history.
    if (document == m_rendered)
        return;
    // The same note in its stored form (a copy back from the store or the server holds no
    // level or checked state on blocks whose type does not keep them, where the read-back
    // has 0 and false) renders to the very same text: the text and the caret stay.
    if (document.toJson() == m_rendered.toJson()) {
        m_rendered = document;
        return;
    }
    // Covers the rendering, the caret and the tool tips of settle(), so that none of them comes
    // back to the owner as an edit.
    m_updating = true;
    RichTextAttributeMapping::render(document.blocks, *QTextEdit::document(), linkColor());
    // characterCount includes the final paragraph separator, which is not a place the selection
    // may pass. The remembered selection is clamped to the new text: with location 12, length 5
    // and a new length of 10, the caret lands at 10 with nothing selected.
    const qint64 length = QTextEdit::document()->characterCount() - 1;
    const qint64 location = std::min(std::max<qint64>(m_selection.location, 0), length);
    const qint64 selected = std::min(length - location, m_selection.length);
    QTextCursor cursor(QTextEdit::document());
    cursor.setPosition(int(location));
    cursor.setPosition(int(location + selected), QTextCursor::KeepAnchor);
    setTextCursor(cursor);
    m_rendered = document;
    // Rendering replaces the whole text, so every link needs its tool tip checked again.
    m_unsettledRange = std::pair(0, QTextEdit::document()->characterCount());
    settle();
    m_updating = false;
}

void RichNoteEditor::setRequestsFocus(bool requests, std::function<void()> onFocused)
{
    // The request stays in force after it is met: showEvent schedules focus again whenever the
    // editor is shown, until this is called with false.
    m_requestsFocus = requests;
    m_onFocused = std::move(onFocused);
    scheduleFocus();
}

void RichNoteEditor::setParagraphStamp(std::function<std::optional<RichNoteStamp>()> provider)
{
    m_paragraphStamp = std::move(provider);
}

void RichNoteEditor::setLinkHandling(std::optional<RichNoteLinkHandling> handling)
{
    m_linkHandling = std::move(handling);
    // The cached links have to go, because settle() keeps the old actions while the links are
    // unchanged, and their names came from the previous handler. The full range makes it ask the
    // new handler for tool tips too.
    m_actionUrls.clear();
    m_actionHrefs.clear();
    m_linkActions.clear();
    m_unsettledRange = std::pair(0, QTextEdit::document()->characterCount());
    settle();
}

void RichNoteEditor::setMinimumTextHeight(std::optional<int> height)
{
    if (height == m_minimumHeight)
        return;
    m_minimumHeight = height;
    setMinimumHeight(height.value_or(0));
    QSizePolicy policy = sizePolicy();
    // Layouts ask for heightForWidth only when the size policy says so, so the flag follows the
    // minimum height being set or cleared.
    policy.setHeightForWidth(height.has_value());
    setSizePolicy(policy);
    updateGeometry();
}

void RichNoteEditor::setTextAccessibility(const std::optional<RichNoteTextAccessibility> &accessibility)
{
    // No value leaves the names set earlier as they are.
    if (!accessibility)
        return;
    m_accessibility = accessibility;
    if (accessibleName() != accessibility->label)
        setAccessibleName(accessibility->label);
    const QString placeholder = accessibility->placeholder.value_or(QString());
    if (placeholderText() != placeholder)
        setPlaceholderText(placeholder);
    // The placeholder doubles as the accessible description. The comparisons keep a repeated call
    // from announcing unchanged text again.
    if (accessibleDescription() != placeholder)
        setAccessibleDescription(placeholder);
}

void RichNoteEditor::setEditable(bool editable)
{
    if (isReadOnly() == !editable)
        return;
    // setReadOnly sets interaction flags of its own, so the flags below have to be set after it,
    // or keyboard selection would be lost in read-only text.
    setReadOnly(!editable);
    // Read-only text stays selectable, and its links clickable.
    setTextInteractionFlags(editable ? Qt::TextEditorInteraction
                                     : Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

// Tells whether an input method is composing text in the caret's paragraph. Such text lives in the
// layout's preedit area and is not yet part of the document.
bool RichNoteEditor::hasMarkedText() const
{
    const QTextBlock block = textCursor().block();
    return block.isValid() && block.layout() && !block.layout()->preeditAreaText().isEmpty();
}

// selectionStart is the lower end whichever way the selection was made, so the length is never
// negative; a bare caret has length 0.
RichTextSelection RichNoteEditor::currentSelection() const
{
    const QTextCursor cursor = textCursor();
    return RichTextSelection(cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart());
}

// Stamping comes first so that the document read back and emitted already holds the stamp. While
// text is being composed, neither stamping nor settling runs, so m_settledText stays as it was and
// the next comparison spans the whole composition.
void RichNoteEditor::textChanged()
{
    if (m_updating)
        return;
    if (!hasMarkedText()) {
        if (m_paragraphStamp) {
            if (const std::optional<RichNoteStamp> stamp = m_paragraphStamp()) {
                const QString newText = editorRawText(*QTextEdit::document());
                if (const std::optional<qsizetype> position = lineNeedingTimestamp(m_settledText, newText)) {
                    // Inserting the stamp changes the contents and would enter this slot again.
                    // The flag stops that, and also tells insertStamp to leave reading back,
                    // settling and emitting to this method.
                    m_updating = true;
                    insertStamp(*stamp, int(*position));
                    m_updating = false;
                    const RichTextSelection selection = currentSelection();
                    if (selection != m_selection) {
                        m_selection = selection;
                        Q_EMIT noteSelectionChanged(selection);
                    }
                }
            }
        }
    }
    // The read-back document is what the text stands for now, so the owner handing it
    // back does not render again.
    m_rendered = m_readBack->document();
    if (!hasMarkedText())
        settle();
    Q_EMIT documentEdited(m_rendered);
}

// The range that settling looks at again, in positions of the text as it now stands.
void RichNoteEditor::noteUnsettledChange(int position, int removed, int added)
{
    if (!m_unsettledRange) {
        m_unsettledRange = std::pair(position, position + added);
        return;
    }
    // The kept range is in positions from before this change, so its end moves with the edit. For
    // 10 to 20, inserting 3 characters at 5 gives 5 to 23, and inserting 4 at 30 gives 10 to 34.
    // Removing 10 at 15 would put the end at 10, before the edit, so the maximum holds it at 15.
    auto &[from, to] = *m_unsettledRange;
    if (to >= position)
        to = std::max(position + added, to + added - removed);
    else
        to = position + added;
    from = std::min(from, position);
}

// Connected to both the caret and the selection signal, which can fire for the same move; the
// comparison with m_selection makes that one report.
void RichNoteEditor::userSelectionChanged()
{
    if (m_updating)
        return;
    const RichTextSelection selection = currentSelection();
    if (selection == m_selection)
        return;
    m_selection = selection;
    Q_EMIT noteSelectionChanged(selection);
}

// Puts the linked label and a space in front of the character at `position`. Returns false and
// changes nothing when there is no character there, as at the very end of the text, or when the
// href does not parse.
bool RichNoteEditor::insertStamp(const RichNoteStamp &stamp, int position)
{
    QTextDocument &text = *QTextEdit::document();
    const int length = text.characterCount() - 1;
    if (position < 0 || position >= length || !RichTextAttributeMapping::parsesAsUrl(stamp.href))
        return false;
    // The stamp looks like the text it precedes. Any link is taken off the base first, so the
    // space after the label is not clickable.
    QTextCharFormat base = editorFormatAt(text, position);
    RichTextAttributeMapping::removeLink(base);
    QTextCharFormat linked = base;
    RichTextAttributeMapping::applyLink(linked, stamp.href, linkColor());
    const RichTextSelection remembered = currentSelection();
    const bool wasUpdating = m_updating;
    m_updating = true;
    QTextCursor cursor(&text);
    cursor.setPosition(position);
    // Label and space form one edit block, so a single undo removes both.
    cursor.beginEditBlock();
    cursor.insertText(stamp.label, linked);
    cursor.insertText(QStringLiteral(" "), base);
    cursor.endEditBlock();
    const qint64 stampLength = stamp.label.size() + 1;
    // A selection that starts at or after the stamp moves along with its text. With a
    // four-character label, the stamp is 5 long: inserted at 10, it moves a caret from 12 to 17,
    // while a caret at 8 stays.
    const qint64 location = remembered.location < position ? remembered.location : remembered.location + stampLength;
    QTextCursor selection(&text);
    selection.setPosition(int(location));
    selection.setPosition(int(location + remembered.length), QTextCursor::KeepAnchor);
    setTextCursor(selection);
    m_updating = wasUpdating;
    if (!wasUpdating) {
        // Called from outside an edit: the stamp is an edit of its own.
        m_rendered = m_readBack->document();
        settle();
        if (const RichTextSelection moved = currentSelection(); moved != m_selection) {
            m_selection = moved;
            Q_EMIT noteSelectionChanged(moved);
        }
        Q_EMIT documentEdited(m_rendered);
    }
    return true;
}

// Brings what is derived from the text up to date: the text the next edit is compared with, the
// height hint, the links' tool tips and the link actions. Callers set m_rendered first.
void RichNoteEditor::settle()
{
    QTextDocument &text = *QTextEdit::document();
    m_settledText = editorRawText(text);
    if (m_minimumHeight)
        updateGeometry();
    // Taken and cleared at once, even if the method returns early below, so the next change starts
    // a new range.
    const std::optional<std::pair<int, int>> changed = std::exchange(m_unsettledRange, std::nullopt);
    if (!m_linkHandling || !m_linkHandling->name)
        return;

    // Tool tips: only where the text changed since the last settling (everywhere after a
    // rendering), and only where the name differs.
    struct NamedRun
    {
        int position;
        int length;
        QString name;
    };
    std::vector<NamedRun> toolTips;
    if (changed) {
        // The noted range may end past the text, and findBlock gives an invalid block there. After
        // a rendering with a characterCount of 21 the range is 0 to 21, and the end is clamped to
        // 20, the last paragraph's separator.
        const int lastPosition = std::max(text.characterCount() - 1, 0);
        const int from = std::clamp(changed->first, 0, lastPosition);
        const QTextBlock last = text.findBlock(std::clamp(changed->second, from, lastPosition));
        for (QTextBlock block = text.findBlock(from); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const QTextCharFormat format = fragment.charFormat();
                if (!format.isAnchor() || !RichTextAttributeMapping::parsesAsUrl(format.anchorHref()))
                    continue;
                const std::optional<QString> name = m_linkHandling->name(QUrl(format.anchorHref(), QUrl::StrictMode));
                if (name && *name != format.toolTip())
                    toolTips.push_back({fragment.position(), fragment.length(), *name});
            }
            if (block == last)
                break;
        }
    }
    // Applied after the walk, since merging formats can split or join the fragments being
    // iterated.
    if (!toolTips.empty()) {
        const bool wasUpdating = std::exchange(m_updating, true);
        QTextCursor cursor(&text);
        // Joining the previous edit block makes one undo take back the edit together with its tool
        // tips, rather than stopping at an invisible step.
        cursor.joinPreviousEditBlock();
        for (const NamedRun &run : toolTips) {
            cursor.setPosition(run.position);
            cursor.setPosition(run.position + run.length, QTextCursor::KeepAnchor);
            QTextCharFormat toolTip;
            toolTip.setToolTip(run.name);
            cursor.mergeCharFormat(toolTip);
        }
        cursor.endEditBlock();
        m_updating = wasUpdating;
        // noteUnsettledChange does not look at m_updating, so it has recorded the merges above;
        // kept, they would be checked again at the next settling.
        m_unsettledRange.reset(); // the tool tips themselves
    }

    // The link actions, rebuilt only when the links of the text changed; the links are those
    // of the document the text stands for, in order of first appearance.
    QStringList hrefs;
    QSet<QString> seen;
    // Walks depth first: a block's own links come before those of its nested items. It is a
    // std::function so that it can call itself.
    const std::function<void(const std::vector<RichBlock> &)> collect = [&](const std::vector<RichBlock> &blocks) {
        for (const RichBlock &block : blocks) {
            for (const RichInline &run : block.children) {
                if (run.type == RichInline::InlineType::link && run.href && !seen.contains(*run.href)) {
                    seen.insert(*run.href);
                    hrefs.append(*run.href);
                }
            }
            collect(block.items);
        }
    };
    collect(m_rendered.blocks);
    if (hrefs == m_actionHrefs)
        return;
    m_actionHrefs = hrefs;
    std::vector<QUrl> urls;
    for (const QString &href : hrefs) {
        if (!RichTextAttributeMapping::parsesAsUrl(href))
            continue;
        const QUrl url(href, QUrl::StrictMode);
        // Different href strings can give equal URLs, which would offer the same action twice. For
        // the same reason the URL list is compared again below, even though the hrefs differ.
        if (std::find(urls.begin(), urls.end(), url) == urls.end())
            urls.push_back(url);
    }
    if (urls == m_actionUrls)
        return;
    m_actionUrls = urls;
    m_linkActions.clear();
    for (const QUrl &url : urls) {
        // A link the handler has no name for gets no action.
        if (const std::optional<QString> name = m_linkHandling->name(url))
            m_linkActions.emplace_back(*name, url);
    }
}

// Returns whether something took the link. The policy is asked first, so a link without a
// destination never reaches the handler; the handler then has precedence over the desktop.
bool RichNoteEditor::openLink(const QUrl &url)
{
    const NoteLinkPolicy::Destination destination = NoteLinkPolicy::destinationOf(url);
    if (destination == NoteLinkPolicy::Destination::none)
        return false;
    if (m_linkHandling && m_linkHandling->open && m_linkHandling->open(url))
        return true;
    // A recording's moment is the app's own business, never the desktop's.
    if (destination == NoteLinkPolicy::Destination::desktop)
        return QDesktopServices::openUrl(url);
    return false;
}

void RichNoteEditor::mousePressEvent(QMouseEvent *event)
{
    // Pressing another button clears the anchor, so a later release cannot open a link left over
    // from an earlier press.
    m_pressedAnchor = event->button() == Qt::LeftButton ? anchorAt(event->position().toPoint()) : QString();
    m_pressPosition = event->position().toPoint();
    QTextEdit::mousePressEvent(event);
}

void RichNoteEditor::mouseMoveEvent(QMouseEvent *event)
{
    const bool overLink = !anchorAt(event->position().toPoint()).isEmpty();
    viewport()->setCursor(overLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

void RichNoteEditor::mouseReleaseEvent(QMouseEvent *event)
{
    QTextEdit::mouseReleaseEvent(event);
    // The anchor is taken before any check, so each press can open a link at most once.
    const QString pressed = std::exchange(m_pressedAnchor, QString());
    if (pressed.isEmpty() || event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // A click has to end on the link it began on without becoming a drag, or selecting text across
    // a link would open it. With a drag distance of 10, a move of 6 across and 4 down is already a
    // drag, and 6 and 3 still a click.
    if ((at - m_pressPosition).manhattanLength() >= QApplication::startDragDistance() || anchorAt(at) != pressed)
        return;
    openLink(QUrl(pressed, QUrl::StrictMode));
}

void RichNoteEditor::showEvent(QShowEvent *event)
{
    QTextEdit::showEvent(event);
    // A request made while the editor was hidden was turned away by scheduleFocus, and is taken up
    // here.
    scheduleFocus();
}

void RichNoteEditor::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        recolorLinks();
}

QColor RichNoteEditor::linkColor() const
{
    return palette().color(QPalette::Link);
}

// Links are drawn in the link colour of the appearance the editor is shown in.
void RichNoteEditor::recolorLinks()
{
    QTextDocument &text = *QTextEdit::document();
    const QColor color = linkColor();
    // Runs are collected first and recoloured afterwards, because merging formats changes the
    // fragments being walked.
    std::vector<std::pair<int, int>> stale;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isAnchor() && format.foreground().color() != color)
                stale.emplace_back(fragment.position(), fragment.length());
        }
    }
    if (stale.empty())
        return;
    // A change of colour is not an edit of the note, so textChanged must not emit for it.
    const bool wasUpdating = std::exchange(m_updating, true);
    QTextCursor cursor(&text);
    cursor.joinPreviousEditBlock();
    QTextCharFormat recolored;
    recolored.setForeground(color);
    for (const auto &[position, length] : stale) {
        cursor.setPosition(position);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(recolored);
    }
    cursor.endEditBlock();
    m_updating = wasUpdating;
}

// Focus is set on the next pass of the event loop, and m_focusScheduled folds several requests
// into one. Both conditions are checked again then, as the editor may have been hidden or the
// request withdrawn meanwhile. The timer is bound to this object and does not fire after its
// destruction.
void RichNoteEditor::scheduleFocus()
{
    if (!m_requestsFocus || !isVisible() || m_focusScheduled)
        return;
    m_focusScheduled = true;
    QTimer::singleShot(0, this, [this] {
        m_focusScheduled = false;
        if (!isVisible() || !m_requestsFocus)
            return;
        setFocus(Qt::OtherFocusReason);
        if (m_onFocused)
            m_onFocused();
    });
}

// The height that shows the whole text at the given outer width, frame included. Fractions are
// rounded up so the last line is not cut: 41.2 becomes 42.
int RichNoteEditor::fittingHeight(int width)
{
    const int frame = 2 * frameWidth();
    const qreal containerWidth = std::max(0, width - frame);
    QTextDocument &text = *QTextEdit::document();
    qreal height = 0;
    // When the text is already laid out at this width, within half a pixel, its size is used and
    // the cost of cloning the document is saved.
    if (std::abs(text.textWidth() - containerWidth) <= 0.5) {
        height = text.size().height();
    } else {
        // Measured on a copy: the editor's own text follows its viewport's width.
        std::unique_ptr<QTextDocument> copy(text.clone());
        copy->setTextWidth(containerWidth);
        height = copy->size().height();
    }
    return int(std::ceil(height)) + frame;
}

bool RichNoteEditor::hasHeightForWidth() const
{
    return m_minimumHeight.has_value();
}

int RichNoteEditor::heightForWidth(int width) const
{
    if (!m_minimumHeight || width <= 0)
        return QTextEdit::heightForWidth(width);
    // The minimum is a floor: with 120 set, text 42 high gives 120 and text 180 high gives 180.
    return std::max(*m_minimumHeight, const_cast<RichNoteEditor *>(this)->fittingHeight(width));
}

QSize RichNoteEditor::sizeHint() const
{
    const QSize hint = QTextEdit::sizeHint();
    if (!m_minimumHeight)
        return hint;
    // Uses the current width, since the height depends on how lines wrap there; the base hint
    // stands in while the width is zero.
    const int width = this->width() > 0 ? this->width() : hint.width();
    return {hint.width(), heightForWidth(width)};
}

// Offers the selection both as HTML and as plain text. insertFromMimeData prefers the HTML, so
// formatting can survive a copy within the editor. The caller owns the returned object.
QMimeData *RichNoteEditor::createMimeDataFromSelection() const
{
    auto *data = new QMimeData;
    const QTextDocumentFragment fragment = textCursor().selection();
    data->setHtml(fragment.toHtml());
    data->setText(fragment.toPlainText());
    return data;
}

bool RichNoteEditor::canInsertFromMimeData(const QMimeData *source) const
{
    return source && (source->hasHtml() || source->hasText());
}

void RichNoteEditor::insertFromMimeData(const QMimeData *source)
{
    if (!source || isReadOnly())
        return;
    std::vector<RichTextPaste::PastedLine> lines;
    if (source->hasHtml())
        lines = RichTextPaste::linesFromHtml(source->html());
    else if (source->hasText())
        lines = RichTextPaste::linesFromPlainText(source->text());
    else
        return;
    // One edit block holds the removal and all insertions, so the paste is undone in one step and
    // textChanged sees it as one change.
    QTextCursor cursor = textCursor();
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    // Pasted text takes the attributes of the line it lands in.
    QTextCharFormat lineFormat = cursor.block().charFormat();
    RichTextAttributeMapping::removeLink(lineFormat);
    const QFont lineFont = lineFormat.font();
    bool first = true;
    for (const RichTextPaste::PastedLine &line : lines) {
        // The first line continues the paragraph at the caret, and each further one opens a new
        // paragraph with the same block format: three lines add two paragraphs.
        if (!first)
            cursor.insertBlock(cursor.blockFormat(), lineFormat);
        first = false;
        for (const RichInline &run : line) {
            QTextCharFormat format = lineFormat;
            if (run.marks && !run.marks->empty()) {
                format.setFont(RichTextAttributeMapping::fontWithMarks(lineFont, *run.marks),
                               QTextCharFormat::FontPropertiesAll);
                // Has to follow setFont, which with FontPropertiesAll overwrites the fixed-pitch
                // property. Code runs get it, and other runs keep what the line had.
                format.setFontFixedPitch(std::find(run.marks->begin(), run.marks->end(), RichMark::code) !=
                                             run.marks->end() ||
                                         lineFormat.fontFixedPitch());
            }
            if (run.type == RichInline::InlineType::link && run.href)
                RichTextAttributeMapping::applyLink(format, *run.href, linkColor());
            cursor.insertText(run.text, format);
        }
    }
    cursor.endEditBlock();
    // textCursor() gave a copy, so the editor's caret moves behind the pasted text only when the
    // copy is set back.
    setTextCursor(cursor);
    ensureCursorVisible();
}

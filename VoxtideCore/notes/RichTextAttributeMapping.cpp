/*
 * Turns rich blocks into the text of a QTextDocument and reads them back. Going out, nested lists
 * are flattened into lines, and each line's id, type and list position are written as custom
 * character properties on all of its text. Coming back, each text block is cut into lines, the
 * properties at a line's first character restore its block, and runs are rebuilt from the formats.
 * Repeated ids are then renewed, and neighbouring lines are grouped into nested lists by their
 * paths. The writing and reading halves have to agree on the properties, the separators and the
 * visible list prefixes.
 */
#include "notes/RichTextAttributeMapping.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <algorithm>
#include <utility>

namespace RichTextAttributeMapping {

namespace {

using BlockType = RichBlock::BlockType;

// A checklist is not counted: its block is a single line with a box, not a container of items.
bool isListType(BlockType type)
{
    return type == BlockType::bulletList || type == BlockType::orderedList;
}

QString freshBlockId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// Joined with the separator that the path uses, so that the type at a given place belongs to the
// list id at the same place.
QString joinedTypes(const std::vector<BlockType> &types)
{
    QStringList names;
    names.reserve(qsizetype(types.size()));
    for (const BlockType type : types)
        names.append(rawValue(type));
    return names.join(pathSeparator);
}

void appendRenderedLines(const RichBlock &block, const QStringList &path, const std::vector<BlockType> &types,
                         std::vector<RenderedLine> &lines)
{
    if (!isListType(block.type)) {
        RenderedLine line;
        line.block = block;
        // The checklist sets a list type for its prefix and margins but no path, so groupLines
        // later leaves it a plain block.
        if (block.type == BlockType::checklist) {
            line.listType = BlockType::checklist;
            line.prefix = block.checked.value_or(false) ? QStringLiteral("[x] ") : QStringLiteral("[ ] ");
        }
        lines.push_back(std::move(line));
        return;
    }
    QStringList itemPath = path;
    itemPath.append(block.id);
    std::vector<BlockType> itemTypes = types;
    itemTypes.push_back(block.type);
    qint64 position = 0;
    for (const RichBlock &item : block.items) {
        // Counts nested lists too, so the number is the item's place in `items`, starting at 1.
        ++position;
        if (isListType(item.type)) {
            appendRenderedLines(item, itemPath, itemTypes, lines);
            continue;
        }
        RenderedLine line;
        line.block = item;
        line.listType = block.type;
        line.listIndex = position;
        line.listContainerID = block.id;
        line.listPath = itemPath;
        line.listTypes = itemTypes;
        line.prefix = block.type == BlockType::bulletList ? QStringLiteral("\u2022 ")
                                                          : QString::number(position) + QStringLiteral(". ");
        lines.push_back(std::move(line));
        // A list hanging under an item gets the same path as one standing directly among the
        // items. Both therefore read back in the second form, as an item of the outer list.
        for (const RichBlock &nested : item.items) {
            if (isListType(nested.type))
                appendRenderedLines(nested, itemPath, itemTypes, lines);
        }
    }
}


// Reading the custom attributes of a run's format: a value of the wrong kind is missing.
std::optional<QString> stringAttribute(const QTextFormat &format, Attribute attribute)
{
    // A property that was never set gives an invalid QVariant, so this type test covers missing
    // values as well.
    const QVariant value = format.property(propertyOf(attribute));
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> integerAttribute(const QTextFormat &format, Attribute attribute)
{
    const QVariant value = format.property(propertyOf(attribute));
    // The mapping itself writes qint64, which is LongLong; the other integer kinds are accepted
    // and widened.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong();
    default:
        return std::nullopt;
    }
}

std::optional<bool> booleanAttribute(const QTextFormat &format, Attribute attribute)
{
    const QVariant value = format.property(propertyOf(attribute));
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

// An empty name is how lineCharFormat writes "no list type", so it must come back as none.
std::optional<BlockType> blockTypeNamed(const std::optional<QString> &name)
{
    if (!name || name->isEmpty())
        return std::nullopt;
    return fromRawValue<BlockType>(*name);
}

std::optional<RichInline> readRun(const QTextCharFormat &format, const QString &text)
{
    if (text.isEmpty())
        return std::nullopt;
    // An anchor without an address is read as ordinary text. For a real link the marks are not
    // looked at.
    if (format.isAnchor() && !format.anchorHref().isEmpty())
        return RichInline::link(text, format.anchorHref());
    std::vector<RichMark> marks = marksOf(format);
    return RichInline::textRun(text, marks.empty() ? std::nullopt : std::optional(std::move(marks)));
}

bool isLineTerminatorInBlock(QChar ch)
{
    return ch == QChar::LineSeparator || ch == u'\r' || ch == QChar(0x0085);
}

// Builds one list from the line at `index` at `depth`, advancing `index` past its lines.
RichBlock buildList(std::size_t depth, std::vector<RenderedLine> &lines, std::size_t &index)
{
    const RenderedLine &first = lines[index];
    RichBlock list;
    list.id = first.listPath.at(qsizetype(depth));
    // A line whose types name fewer levels than its path ends at the last type it knows.
    list.type = first.listTypes.empty() ? BlockType::bulletList
                                        : first.listTypes[std::min(depth, first.listTypes.size() - 1)];
    // The stored name can be a valid block type that is no list; the container still has to be
    // one.
    if (!isListType(list.type))
        list.type = BlockType::bulletList;
    list.children = {RichInline::textRun(QString())};
    // Compares ids, not types: two neighbouring lists of the same kind stay apart if their ids
    // differ. Only `block` is moved out of the lines, so `first.listPath` is still intact here
    // after the first item is taken.
    const auto samePrefix = [&](const RenderedLine &line) {
        for (std::size_t i = 0; i <= depth; ++i) {
            if (line.listPath.at(qsizetype(i)) != first.listPath.at(qsizetype(i)))
                return false;
        }
        return true;
    };
    while (index < lines.size()) {
        RenderedLine &line = lines[index];
        // The length is tested first because samePrefix reads the path up to `depth`. A shorter
        // path means that the line belongs to an outer list, whose loop goes on from it.
        if (std::size_t(line.listPath.size()) <= depth || !samePrefix(line))
            break;
        if (std::size_t(line.listPath.size()) == depth + 1) {
            list.items.push_back(std::move(line.block));
            ++index;
        } else {
            // This line passes the same two tests one level down, so the deeper call consumes at
            // least one line and the loop advances.
            list.items.push_back(buildList(depth + 1, lines, index));
        }
    }
    return list;
}

} // namespace

std::optional<int> propertyNamed(QStringView key)
{
    for (const AttributeKey &entry : attributeKeys) {
        if (key == QLatin1StringView(entry.name.data(), qsizetype(entry.name.size())))
            return entry.property;
    }
    return std::nullopt;
}

// Strict parsing refuses what QUrl would otherwise repair, such as a bare space. render asks this
// before making an anchor; a link that fails is inserted as unlinked text.
bool parsesAsUrl(const QString &href)
{
    if (href.isEmpty())
        return false;
    const QUrl url(href, QUrl::StrictMode);
    return url.isValid();
}

// Call it after the run's font is set: setting all font properties would overwrite the underline.
// An invalid `linkColor` selects the palette's link colour.
void applyLink(QTextCharFormat &format, const QString &href, const QColor &linkColor)
{
    format.setAnchor(true);
    format.setAnchorHref(href);
    format.setFontUnderline(true);
    format.setForeground(linkColor.isValid() ? linkColor : QGuiApplication::palette().color(QPalette::Link));
}

// Undoes everything applyLink sets. setFontUnderline stores its value as an underline style, so
// that property is cleared along with the older flag. An underline or colour that the text had for
// another reason goes too.
void removeLink(QTextCharFormat &format)
{
    format.clearProperty(QTextFormat::IsAnchor);
    format.clearProperty(QTextFormat::AnchorHref);
    format.clearProperty(QTextFormat::AnchorName);
    format.clearProperty(QTextFormat::TextToolTip);
    format.clearProperty(QTextFormat::TextUnderlineStyle);
    format.clearProperty(QTextFormat::FontUnderline);
    format.clearForeground();
}

// The single empty run gives the paragraph the same shape that parseLine gives a line without
// content.
RichBlock emptyParagraph()
{
    RichBlock paragraph;
    paragraph.id = freshBlockId();
    paragraph.type = BlockType::paragraph;
    paragraph.children = {RichInline::textRun(QString())};
    return paragraph;
}

std::vector<RenderedLine> renderedLines(const std::vector<RichBlock> &blocks)
{
    std::vector<RenderedLine> lines;
    for (const RichBlock &block : blocks)
        appendRenderedLines(block, {}, {}, lines);
    // A list without items gives no line, so blocks made up only of such lists also end here.
    // Callers can rely on at least one line.
    if (lines.empty()) {
        RenderedLine line;
        line.block = emptyParagraph();
        lines.push_back(std::move(line));
    }
    return lines;
}

QString lineText(const RichBlock &block)
{
    // A code block keeps its content in `text`, not in its inline children.
    if (block.type == BlockType::code)
        return block.text.value_or(QString());
    QString text;
    for (const RichInline &run : block.children)
        text += run.text;
    return text;
}

QFont systemFont()
{
    // Read once, at the first call; a later change of the application font does not reach the
    // notes.
    static const QFont font = QGuiApplication::font();
    return font;
}

// The family is looked up once, while size and weight are set on a copy, so code can follow the
// size of the line around it.
QFont fixedFont(qreal pointSize)
{
    static const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont font = fixed;
    font.setPointSizeF(pointSize);
    font.setWeight(QFont::Normal);
    font.setFixedPitch(true);
    return font;
}

QFont baseFont(const RichBlock &block)
{
    const QFont system = systemFont();
    switch (block.type) {
    case BlockType::code:
        return fixedFont(system.pointSizeF());
    case BlockType::heading: {
        QFont heading = system;
        // Any level other than 1, a missing one included, gets 17.
        heading.setPointSizeF(block.level == 1 ? 22 : 17);
        heading.setWeight(QFont::Bold);
        return heading;
    }
    default:
        return system;
    }
}

QFont fontWithMarks(const QFont &lineFont, const std::vector<RichMark> &marks)
{
    const auto has = [&](RichMark mark) { return std::find(marks.begin(), marks.end(), mark) != marks.end(); };
    // The fixed font replaces the line's font altogether, so it has to be chosen before bold and
    // italic are added or it would drop them.
    QFont font = has(RichMark::code) ? fixedFont(lineFont.pointSizeF()) : lineFont;
    if (has(RichMark::bold))
        font.setWeight(QFont::Bold);
    if (has(RichMark::italic))
        font.setItalic(true);
    return font;
}

QTextBlockFormat paragraphFormat(const RichBlock &block, std::optional<RichBlock::BlockType> listType)
{
    QTextBlockFormat format;
    format.setBottomMargin(6);
    if (block.type == BlockType::quote) {
        format.setLeftMargin(12);
        format.setTextIndent(0);
    }
    // Comes after the quote so that a quote inside a list takes the list's margins. The negative
    // indent starts the first line at 0, where the prefix stands, and lets wrapped lines begin at
    // 18.
    if (listType) {
        format.setLeftMargin(18);
        format.setTextIndent(-18);
    }
    return format;
}

// Absent values are written as 0, false or an empty string. parseLine turns the empty strings back
// into missing values, but a level of 0 and an unchecked state come back as such.
QTextCharFormat lineCharFormat(const RenderedLine &line)
{
    QTextCharFormat format;
    const QFont font = baseFont(line.block);
    format.setFont(font, QTextCharFormat::FontPropertiesAll);
    // isFixedPitch looks at this flag first, so it is set explicitly to match the block type.
    format.setFontFixedPitch(line.block.type == BlockType::code);
    const auto set = [&](Attribute attribute, const QVariant &value) { format.setProperty(propertyOf(attribute), value); };
    set(Attribute::blockId, line.block.id);
    set(Attribute::blockType, rawValue(line.block.type));
    set(Attribute::blockLevel, QVariant::fromValue<qint64>(line.block.level.value_or(0)));
    set(Attribute::blockChecked, line.block.checked.value_or(false));
    set(Attribute::blockLanguage, line.block.language.value_or(QString()));
    set(Attribute::listType, line.listType ? rawValue(*line.listType) : QString());
    set(Attribute::listIndex, QVariant::fromValue<qint64>(line.listIndex.value_or(0)));
    set(Attribute::listContainerId, line.listContainerID.value_or(QString()));
    set(Attribute::listPath, line.listPath.join(pathSeparator));
    set(Attribute::listTypes, joinedTypes(line.listTypes));
    return format;
}

// The family names serve formats that lack the flag: the system's fixed family must match exactly,
// "monospace" in any case.
bool isFixedPitch(const QTextCharFormat &format)
{
    if (format.fontFixedPitch())
        return true;
    static const QString fixedFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    const QStringList families = format.fontFamilies().toStringList();
    return std::any_of(families.begin(), families.end(), [](const QString &family) {
        return family == fixedFamily || family.compare(u"monospace", Qt::CaseInsensitive) == 0;
    });
}

// Semi-bold and heavier count as bold. The marks come out in a fixed order, so parseLine can
// compare two lists directly when it joins runs.
std::vector<RichMark> marksOf(const QTextCharFormat &format)
{
    std::vector<RichMark> marks;
    if (format.fontWeight() >= QFont::DemiBold)
        marks.push_back(RichMark::bold);
    if (format.fontItalic())
        marks.push_back(RichMark::italic);
    if (isFixedPitch(format))
        marks.push_back(RichMark::code);
    return marks;
}

// Replaces the whole document with one text block per line, prefix first and then the runs. A line
// break inside a run can still make further blocks.
void render(const std::vector<RichBlock> &blocks, QTextDocument &text, const QColor &linkColor)
{
    const std::vector<RenderedLine> lines = renderedLines(blocks);
    // A rendering replaces the text; what was there before is no longer undoable.
    const bool undoWasEnabled = text.isUndoRedoEnabled();
    text.setUndoRedoEnabled(false);
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
    bool first = true;
    for (const RenderedLine &line : lines) {
        const QTextCharFormat lineFormat = lineCharFormat(line);
        const QTextBlockFormat blockFormat = paragraphFormat(line.block, line.listType);
        // Emptying a document leaves one block. The first line takes it over, since inserting a
        // block would leave an empty line above the note.
        if (first) {
            cursor.setBlockFormat(blockFormat);
            cursor.setBlockCharFormat(lineFormat);
            first = false;
        } else {
            cursor.insertBlock(blockFormat, lineFormat);
        }
        const QString body = lineText(line.block);
        const int lineLength = int(line.prefix.size() + body.size());
        if (!line.prefix.isEmpty())
            cursor.insertText(line.prefix, lineFormat);
        std::vector<RichInline> codeRun;
        // Code is wrapped as one marked run so that it passes through the same loop as other text.
        if (line.block.type == BlockType::code)
            codeRun.push_back(RichInline::textRun(body, std::vector{RichMark::code}));
        const std::vector<RichInline> &runs = line.block.type == BlockType::code ? codeRun : line.block.children;
        const QFont lineFont = baseFont(line.block);
        // Starts after the prefix because `lineLength` includes it: with "1. " and runs of 5 and 4
        // characters the offset goes from 3 to 8 to 12, which is the line's length.
        int offset = int(line.prefix.size());
        for (const RichInline &run : runs) {
            const int length = int(run.text.size());
            if (length == 0)
                continue;
            if (offset + length > lineLength)
                break;
            // Starting from the line's format puts the block attributes on each run. The line can
            // then still be identified after its first characters are deleted.
            QTextCharFormat runFormat = lineFormat;
            if (run.marks && !run.marks->empty()) {
                // Built on the line's font, so a marked run in a heading keeps the heading's size.
                const QFont font = fontWithMarks(lineFont, *run.marks);
                runFormat.setFont(font, QTextCharFormat::FontPropertiesAll);
                runFormat.setFontFixedPitch(std::find(run.marks->begin(), run.marks->end(), RichMark::code) !=
                                                run.marks->end() ||
                                            line.block.type == BlockType::code);
            }
            if (run.type == RichInline::InlineType::link && run.href && parsesAsUrl(*run.href))
                applyLink(runFormat, *run.href, linkColor);
            cursor.insertText(run.text, runFormat);
            offset += length;
        }
        if (offset < lineLength)
            cursor.insertText(body.mid(offset - line.prefix.size()), lineFormat);
    }
    cursor.endEditBlock();
    // Only now can edits be undone again, so undo cannot step back into a half-built rendering.
    text.setUndoRedoEnabled(undoWasEnabled);
}

// `start` is a position in the document, not in the block. An empty line has no character to carry
// attributes, so it becomes a new paragraph outside any list; an empty list item still has its
// prefix and keeps its identity.
RenderedLine parseLine(const QTextBlock &block, int start, int length)
{
    RenderedLine line;
    QTextCharFormat format;
    if (length >= 1) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The fragment under the first character decides for the whole line. When two lines
            // are joined, the front one therefore keeps its id, type and list place.
            if (fragment.position() <= start && start < fragment.position() + fragment.length()) {
                format = fragment.charFormat();
                break;
            }
        }
    }
    const std::optional<QString> id = stringAttribute(format, Attribute::blockId);
    line.block.id = id && !id->isEmpty() ? *id : freshBlockId();
    line.block.type = blockTypeNamed(stringAttribute(format, Attribute::blockType)).value_or(BlockType::paragraph);
    line.block.level = integerAttribute(format, Attribute::blockLevel);
    line.block.checked = booleanAttribute(format, Attribute::blockChecked);
    if (const std::optional<QString> language = stringAttribute(format, Attribute::blockLanguage);
        language && !language->isEmpty())
        line.block.language = language;
    line.listType = blockTypeNamed(stringAttribute(format, Attribute::listType));
    line.listIndex = integerAttribute(format, Attribute::listIndex);
    if (const std::optional<QString> container = stringAttribute(format, Attribute::listContainerId);
        container && !container->isEmpty())
        line.listContainerID = container;
    // An empty path that is present means "in no list". The container id is used only when the
    // path property is absent.
    if (const std::optional<QString> path = stringAttribute(format, Attribute::listPath))
        line.listPath = path->split(pathSeparator, Qt::SkipEmptyParts);
    else if (line.listContainerID)
        line.listPath = {*line.listContainerID};
    if (const std::optional<QString> types = stringAttribute(format, Attribute::listTypes)) {
        for (const QString &name : types->split(pathSeparator, Qt::SkipEmptyParts)) {
            // Unknown names are dropped, which can leave fewer types than path entries; buildList
            // allows for that.
            if (const std::optional<BlockType> type = fromRawValue<BlockType>(name))
                line.listTypes.push_back(*type);
        }
    } else if (line.listType) {
        line.listTypes = {*line.listType};
    }

    const int blockStart = block.position();
    const QString blockText = block.text();
    const QString lineString = blockText.mid(start - blockStart, length);
    // The prefix is recognised by its text. If the user deleted the bullet, this is 0 and the line
    // counts as content from its first character, yet it remains a list item through its
    // attributes.
    const int prefixLength = listPrefixLength(line.listType, lineString);
    const int end = start + length;
    const int contentStart = std::min(start + prefixLength, end);
    line.prefix = lineString.left(prefixLength);

    if (contentStart < end) {
        // Adjacent fragments of equal format are one run.
        std::optional<QTextCharFormat> runFormat;
        QString runText;
        const auto flush = [&] {
            if (runFormat) {
                if (std::optional<RichInline> run = readRun(*runFormat, runText)) {
                    // Formats that differ in nothing the note keeps (a tool tip, a
                    // colour) give one inline.
                    std::vector<RichInline> &children = line.block.children;
                    if (!children.empty() && children.back().type == run->type &&
                        children.back().marks == run->marks && children.back().href == run->href)
                        children.back().text += run->text;
                    else
                        children.push_back(std::move(*run));
                }
            }
            runFormat.reset();
            runText.clear();
        };
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const int from = std::max(fragment.position(), contentStart);
            const int to = std::min(fragment.position() + fragment.length(), end);
            if (from >= to)
                continue;
            const QTextCharFormat fragmentFormat = fragment.charFormat();
            if (!runFormat || !(*runFormat == fragmentFormat)) {
                flush();
                runFormat = fragmentFormat;
            }
            // Fragment positions count from the start of the document and `blockText` from the
            // start of the block, hence the subtraction.
            runText += QStringView(blockText).mid(from - blockStart, to - from);
        }
        // A run is otherwise closed only by the next differing one, so the last needs this call.
        flush();
    }
    if (line.block.children.empty())
        line.block.children = {RichInline::textRun(QString())};
    // lineText takes a code block's content from `text`, so it is filled here in addition to the
    // children.
    if (line.block.type == BlockType::code)
        line.block.text = blockText.mid(contentStart - blockStart, end - contentStart);
    return line;
}

// One text block can hold several lines when it contains soft breaks. "ab", a line separator and
// "cd" at position 10 become two lines, at 10 and at 13, each 2 long.
std::vector<RenderedLine> parseBlock(const QTextBlock &block, bool isLastBlock)
{
    std::vector<RenderedLine> lines;
    const QString text = block.text();
    const int position = block.position();
    int start = 0;
    bool hadTerminator = false;
    for (int i = 0; i < text.size(); ++i) {
        if (!isLineTerminatorInBlock(text.at(i)))
            continue;
        hadTerminator = true;
        lines.push_back(parseLine(block, position + start, i - start));
        start = i + 1;
    }
    const int rest = int(text.size()) - start;
    // The paragraph end ends the last piece; after a trailing terminator in the last
    // block there is no further line, and a CR right before the paragraph end pairs with it.
    const bool endsWithCarriageReturn = text.endsWith(u'\r');
    // An empty block has no terminator and still gives one line. "ab" with a trailing line
    // separator gives only "ab" in the last block, but "ab" and an empty line in an earlier one;
    // with a trailing carriage return it gives only "ab" in both.
    if (rest > 0 || !hadTerminator || (!isLastBlock && !endsWithCarriageReturn))
        lines.push_back(parseLine(block, position + start, rest));
    return lines;
}

// Counts the marker and the space after it, as appendRenderedLines writes them; 0 means that the
// line has no such prefix.
int listPrefixLength(std::optional<RichBlock::BlockType> listType, QStringView line)
{
    if (!listType)
        return 0;
    switch (*listType) {
    case BlockType::checklist:
        return line.startsWith(u"[x] ") || line.startsWith(u"[ ] ") ? 4 : 0;
    case BlockType::bulletList:
        return line.startsWith(u"\u2022 ") ? 2 : 0;
    case BlockType::orderedList: {
        const qsizetype dot = line.indexOf(u'.');
        // The bounds are checked before the character after the dot is read, so a line ending in
        // its dot gives 0. "12. Milk" has its dot at 2 and gives 4.
        if (dot < 0 || dot + 1 >= line.size() || line.at(dot + 1) != u' ')
            return 0;
        return int(dot + 2);
    }
    default:
        return 0;
    }
}

std::vector<RichBlock> groupLines(std::vector<RenderedLine> lines)
{
    std::vector<RichBlock> blocks;
    std::size_t index = 0;
    while (index < lines.size()) {
        RenderedLine &line = lines[index];
        // buildList reads the first path entry, so a line without a path must not reach it.
        // Checklist lines also take the plain branch.
        if (!line.listPath.isEmpty() && line.listType && isListType(*line.listType)) {
            blocks.push_back(buildList(0, lines, index));
        } else {
            blocks.push_back(std::move(line.block));
            ++index;
        }
    }
    return blocks;
}

// Splitting a line leaves the same id on both halves; the first keeps it and the later one gets a
// new id. This has to happen before groupLines, which moves the blocks out of the lines. Ids of
// the lists themselves come from the paths and are not compared here.
RichTextDocument documentFromLines(std::vector<RenderedLine> lines)
{
    QSet<QString> seen;
    seen.reserve(qsizetype(lines.size()));
    for (RenderedLine &line : lines) {
        if (seen.contains(line.block.id))
            line.block.id = freshBlockId();
        seen.insert(line.block.id);
    }
    return RichTextDocument::withBlocks(groupLines(std::move(lines)));
}

RichTextDocument document(const QTextDocument &text)
{
    std::vector<RenderedLine> lines;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        // parseBlock must know the last block, because only there does a trailing separator end
        // the text without opening another line.
        std::vector<RenderedLine> blockLines = parseBlock(block, !block.next().isValid());
        std::move(blockLines.begin(), blockLines.end(), std::back_inserter(lines));
    }
    return documentFromLines(std::move(lines));
}

} // namespace RichTextAttributeMapping

#pragma once

#include "model/RichTextDocument.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <QTextBlockFormat>
#include <QTextCharFormat>

#include <array>
#include <optional>
#include <string_view>
#include <vector>

class QTextBlock;
class QTextDocument;

// One line of the note editor: the block whose content it shows (a non-list block or
// one list item), where that item sits in its lists, and the visible prefix ("• ",
// "2. ", "[x] ") in front of its text. Rendering produces it, reading back gives the same
// shape.
struct RenderedLine
{
    RichBlock block;
    std::optional<RichBlock::BlockType> listType;
    std::optional<qint64> listIndex;
    std::optional<QString> listContainerID;
    QStringList listPath; // ids of the enclosing lists, outermost first
    std::vector<RichBlock::BlockType> listTypes;
    QString prefix;

    friend bool operator==(const RenderedLine &, const RenderedLine &) = default;
};

// The mapping between a note's RichTextDocument and the editor's QTextDocument. Every
// rendered line is a QTextBlock whose characters (and the block's own char format, which
// Qt keeps for the paragraph end) carry ten custom char-format properties with the line's
// block identity and list structure, so that reading the edited text back rebuilds the
// blocks. Offsets are UTF-16 units, i.e. QString positions. Main thread only (fonts).
namespace RichTextAttributeMapping {

enum class Attribute {
    blockId,
    blockType,
    blockLevel,
    blockChecked,
    blockLanguage,
    listType,
    listIndex,
    listContainerId,
    listPath,
    listTypes,
};

struct AttributeKey
{
    Attribute attribute;
    std::string_view name; // the attribute's key
    int property;          // the QTextFormat property that holds it
};

// The ten custom attributes, in the order above.
inline constexpr std::array<AttributeKey, 10> attributeKeys{{
    {Attribute::blockId, "voxtide.block.id", QTextFormat::UserProperty + 1},
    {Attribute::blockType, "voxtide.block.type", QTextFormat::UserProperty + 2},
    {Attribute::blockLevel, "voxtide.block.level", QTextFormat::UserProperty + 3},
    {Attribute::blockChecked, "voxtide.block.checked", QTextFormat::UserProperty + 4},
    {Attribute::blockLanguage, "voxtide.block.language", QTextFormat::UserProperty + 5},
    {Attribute::listType, "voxtide.list.type", QTextFormat::UserProperty + 6},
    {Attribute::listIndex, "voxtide.list.index", QTextFormat::UserProperty + 7},
    {Attribute::listContainerId, "voxtide.list.container.id", QTextFormat::UserProperty + 8},
    {Attribute::listPath, "voxtide.list.path", QTextFormat::UserProperty + 9},
    {Attribute::listTypes, "voxtide.list.types", QTextFormat::UserProperty + 10},
}};

[[nodiscard]] constexpr int propertyOf(Attribute attribute)
{
    return attributeKeys[std::size_t(attribute)].property;
}

// The property of the attribute with that key, none for any other key.
[[nodiscard]] std::optional<int> propertyNamed(QStringView key);

// The separator of the two path attributes.
inline constexpr QChar pathSeparator{u'|'};

// Flattening: the lines of a block list in display order, at least one.
[[nodiscard]] std::vector<RenderedLine> renderedLines(const std::vector<RichBlock> &blocks);

// The text of a line without its prefix.
[[nodiscard]] QString lineText(const RichBlock &block);

// Replaces the whole content of `text` with the rendering of `blocks`; an empty block
// list renders as an empty text. Runs as one edit block (one contentsChange). Links are
// drawn in `linkColor` (the application palette's link colour when invalid); every other
// character keeps the view's own text colour, so the text follows the appearance.
void render(const std::vector<RichBlock> &blocks, QTextDocument &text, const QColor &linkColor = {});

// Reads the whole text back: schema "voxtide.note", version 1.
[[nodiscard]] RichTextDocument document(const QTextDocument &text);

// The lines of one QTextBlock: split at the line terminators a block can hold (U+2028,
// which Shift+Return inserts, CR and NEL); the block's paragraph end ends its last line.
// An empty block is one empty line. `isLastBlock` matters for a block that ends with a
// terminator: there, the last block has no further line.
[[nodiscard]] std::vector<RenderedLine> parseBlock(const QTextBlock &block, bool isLastBlock);

// One line at document positions [start, start + length) inside `block`, without its
// terminator. The block of the result has no items.
[[nodiscard]] RenderedLine parseLine(const QTextBlock &block, int start, int length);

// Length of the list prefix at the start of `line` for that list type.
[[nodiscard]] int listPrefixLength(std::optional<RichBlock::BlockType> listType, QStringView line);

// Reading back after parsing: duplicate block ids become fresh ones (the first keeps
// its id), then the lines are grouped into blocks.
[[nodiscard]] RichTextDocument documentFromLines(std::vector<RenderedLine> lines);

// Parsed lines to blocks: list lines become nested list blocks. The lines' blocks are
// moved into the result.
[[nodiscard]] std::vector<RichBlock> groupLines(std::vector<RenderedLine> lines);

// Fonts and formats of a line.
[[nodiscard]] QFont systemFont();
[[nodiscard]] QFont fixedFont(qreal pointSize);
[[nodiscard]] QFont baseFont(const RichBlock &block);
[[nodiscard]] QFont fontWithMarks(const QFont &lineFont, const std::vector<RichMark> &marks);
[[nodiscard]] QTextBlockFormat paragraphFormat(const RichBlock &block, std::optional<RichBlock::BlockType> listType);
// The char format of a whole line: font and the ten custom attributes.
[[nodiscard]] QTextCharFormat lineCharFormat(const RenderedLine &line);

// Marks from a run's format: bold (weight), italic, code (fixed pitch), in that order.
[[nodiscard]] std::vector<RichMark> marksOf(const QTextCharFormat &format);
// Makes `format` a link to `href` (anchor, underline, the link colour), or takes that away.
void applyLink(QTextCharFormat &format, const QString &href, const QColor &linkColor = {});
void removeLink(QTextCharFormat &format);
// Whether `href` parses as a URL (an empty or malformed one renders as plain text).
[[nodiscard]] bool parsesAsUrl(const QString &href);

// Whether the format's font is the fixed-pitch font.
[[nodiscard]] bool isFixedPitch(const QTextCharFormat &format);

// The fresh empty paragraph the mapping puts wherever a line is missing.
[[nodiscard]] RichBlock emptyParagraph();

} // namespace RichTextAttributeMapping

#pragma once

#include "model/RichTextDocument.h"

#include <QJsonDocument>
#include <QString>
#include <QUuid>

#include <ostream>

#include <functional>
#include <optional>
#include <vector>

// GoogleTest prints the records as their JSON.
inline void PrintTo(const RichInline &run, std::ostream *os)
{
    *os << QJsonDocument(run.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const RichBlock &block, std::ostream *os)
{
    *os << QJsonDocument(block.toJson()).toJson(QJsonDocument::Compact).toStdString();
}
inline void PrintTo(const RichTextDocument &document, std::ostream *os)
{
    *os << QJsonDocument(document.toJson()).toJson(QJsonDocument::Compact).toStdString();
}

// Builders of note documents for the rich-text tests, in the shape reading back gives: every
// line block carries level 0 (or its heading level) and checked false (or its state), and
// list blocks carry one empty inline.
namespace RichNoteTestDocuments {

inline RichInline plain(const QString &text)
{
    return RichInline::textRun(text);
}

inline RichInline marked(const QString &text, std::vector<RichMark> marks)
{
    return RichInline::textRun(text, std::move(marks));
}

inline RichBlock lineBlock(const QString &id, RichBlock::BlockType type, std::vector<RichInline> children,
                           qint64 level = 0, bool checked = false)
{
    RichBlock block;
    block.id = id;
    block.type = type;
    block.children = std::move(children);
    block.level = level;
    block.checked = checked;
    return block;
}

inline RichBlock paragraph(const QString &id, std::vector<RichInline> children)
{
    return lineBlock(id, RichBlock::BlockType::paragraph, std::move(children));
}

inline RichBlock heading(const QString &id, qint64 level, const QString &text)
{
    // A heading's line font is bold, so its text reads back bold.
    return lineBlock(id, RichBlock::BlockType::heading, {marked(text, {RichMark::bold})}, level);
}

inline RichBlock codeBlock(const QString &id, const QString &text, std::optional<QString> language)
{
    RichBlock block = lineBlock(id, RichBlock::BlockType::code, {marked(text, {RichMark::code})});
    block.text = text;
    block.language = std::move(language);
    return block;
}

inline RichBlock list(const QString &id, RichBlock::BlockType type, std::vector<RichBlock> items)
{
    RichBlock block;
    block.id = id;
    block.type = type;
    block.children = {RichInline::textRun(QString())};
    block.items = std::move(items);
    return block;
}

// Whether an id is one the mapping made up (an upper-case UUID).
inline bool isFreshId(const QString &id)
{
    return id.size() == 36 && !QUuid::fromString(id).isNull() && id == id.toUpper();
}

// The document with every made-up id replaced by "fresh", for comparing two read-backs.
inline void replaceFreshIds(std::vector<RichBlock> &blocks)
{
    for (RichBlock &block : blocks) {
        if (isFreshId(block.id))
            block.id = QStringLiteral("fresh");
        replaceFreshIds(block.items);
    }
}

inline RichTextDocument withFreshIdsReplaced(RichTextDocument document)
{
    replaceFreshIds(document.blocks);
    return document;
}

// The characters a rendering of the blocks shows, line breaks included (prefixes aside).
inline int visibleLength(const std::vector<RichBlock> &blocks)
{
    int length = 0;
    for (const RichBlock &block : blocks) {
        if (block.type == RichBlock::BlockType::bulletList || block.type == RichBlock::BlockType::orderedList) {
            length += visibleLength(block.items);
            continue;
        }
        if (block.type == RichBlock::BlockType::code)
            length += int(block.text.value_or(QString()).size());
        else
            for (const RichInline &run : block.children)
                length += int(run.text.size());
        length += 1;
    }
    return length;
}

// A realistic note of about `characters` characters: headings, paragraphs with bold,
// italic and links, bullet and ordered lists (one nested), a checklist and a code block.
inline RichTextDocument lectureNote(int characters)
{
    std::vector<RichBlock> blocks;
    int length = 0;
    int section = 0;
    const auto id = [&](const char *kind, int n) { return QStringLiteral("%1-%2-%3").arg(QLatin1StringView(kind)).arg(section).arg(n); };
    while (length < characters) {
        ++section;
        blocks.push_back(heading(id("h", 0), section % 3 == 0 ? 1 : 2, QStringLiteral("Lecture section %1").arg(section)));
        for (int p = 0; p < 3; ++p) {
            blocks.push_back(paragraph(
                id("p", p),
                {plain(QStringLiteral("The entropy of a closed system never decreases, as the second law says; ")),
                 marked(QStringLiteral("reversible processes"), {RichMark::bold}),
                 plain(QStringLiteral(" keep it constant while ")),
                 marked(QStringLiteral("irreversible ones"), {RichMark::italic}),
                 plain(QStringLiteral(" raise it. See ")),
                 RichInline::link(QStringLiteral("the notes"), QStringLiteral("https://example.edu/thermo")),
                 plain(QStringLiteral(" for the derivation."))}));
        }
        blocks.push_back(list(id("ul", 0), RichBlock::BlockType::bulletList,
                              {paragraph(id("ul-a", 0), {plain(QStringLiteral("Carnot cycle and its efficiency"))}),
                               list(id("ol", 0), RichBlock::BlockType::orderedList,
                                    {paragraph(id("ol-a", 0), {plain(QStringLiteral("isothermal expansion"))}),
                                     paragraph(id("ol-b", 0), {plain(QStringLiteral("adiabatic expansion"))})}),
                               paragraph(id("ul-b", 0), {plain(QStringLiteral("Clausius inequality"))})}));
        blocks.push_back(lineBlock(id("c", 0), RichBlock::BlockType::checklist,
                                   {plain(QStringLiteral("Read chapter four before Thursday"))}, 0, section % 2 == 0));
        blocks.push_back(codeBlock(id("code", 0), QStringLiteral("efficiency = 1 - cold / hot"), QStringLiteral("python")));
        length = visibleLength(blocks);
    }
    return RichTextDocument::withBlocks(std::move(blocks));
}

} // namespace RichNoteTestDocuments

#pragma once

#include "foundation/RawEnum.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <optional>
#include <vector>

// The body of a note: blocks of inline runs, the shape the server and the note
// store both keep. Decoding is strict; one unknown block type, run type or mark
// fails the whole document.

enum class RichMark {
    bold,
    italic,
    code,
};

template <>
struct RawValues<RichMark>
{
    static constexpr std::array values{
        std::pair{RichMark::bold, std::string_view{"bold"}},
        std::pair{RichMark::italic, std::string_view{"italic"}},
        std::pair{RichMark::code, std::string_view{"code"}},
    };
};

struct RichInline
{
    enum class InlineType {
        text,
        link,
    };

    InlineType type = InlineType::text;
    QString text; // a link's visible text
    std::optional<std::vector<RichMark>> marks;
    std::optional<QString> href;

    // A plain run (the field `text` takes the natural name).
    [[nodiscard]] static RichInline textRun(QString text, std::optional<std::vector<RichMark>> marks = std::nullopt);
    [[nodiscard]] static RichInline link(QString text, QString href);

    [[nodiscard]] static RichInline fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RichInline &, const RichInline &) = default;
};

template <>
struct RawValues<RichInline::InlineType>
{
    static constexpr std::array values{
        std::pair{RichInline::InlineType::text, std::string_view{"text"}},
        std::pair{RichInline::InlineType::link, std::string_view{"link"}},
    };
};

struct RichBlock
{
    enum class BlockType {
        paragraph,
        heading,
        bulletList,
        orderedList,
        checklist,
        quote,
        code,
    };

    QString id;
    BlockType type = BlockType::paragraph;
    std::vector<RichInline> children; // paragraph, heading, checklist item, quotation
    std::vector<RichBlock> items;     // list entries, each a block (possibly a list) of its own
    std::optional<qint64> level;      // heading
    std::optional<bool> checked;      // checklist item
    std::optional<QString> language;  // code block
    std::optional<QString> text;      // code block

    // Every key is read whatever the type. Writing keeps only the keys of the
    // block's type, so, say, a paragraph's items do not survive a round trip.
    [[nodiscard]] static RichBlock fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RichBlock &, const RichBlock &) = default;
};

template <>
struct RawValues<RichBlock::BlockType>
{
    using E = RichBlock::BlockType;
    static constexpr std::array values{
        std::pair{E::paragraph, std::string_view{"paragraph"}},
        std::pair{E::heading, std::string_view{"heading"}},
        std::pair{E::bulletList, std::string_view{"bulletList"}},
        std::pair{E::orderedList, std::string_view{"orderedList"}},
        std::pair{E::checklist, std::string_view{"checklist"}},
        std::pair{E::quote, std::string_view{"quote"}},
        std::pair{E::code, std::string_view{"code"}},
    };
};

struct RichTextDocument
{
    // What the program writes into every document it makes.
    static constexpr QLatin1StringView currentSchema{"voxtide.note"};
    static constexpr qint64 currentVersion = 1;

    QString schema;
    qint64 version = 0;
    std::vector<RichBlock> blocks;

    // A document of the current schema and version.
    [[nodiscard]] static RichTextDocument withBlocks(std::vector<RichBlock> blocks);

    // One empty paragraph with a fresh identifier: the body of a new note.
    [[nodiscard]] static std::vector<RichBlock> emptyBlocks();

    // The text of every run and code block, one line each, in reading order, without
    // list markers, heading marks or checkbox states. Empty lines are dropped and the
    // whole (not each line) is trimmed.
    [[nodiscard]] QString plainText() const;

    // Schema and version are taken as they stand; no defaults are filled in.
    [[nodiscard]] static RichTextDocument fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RichTextDocument &, const RichTextDocument &) = default;
};

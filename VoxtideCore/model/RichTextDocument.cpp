/*
 * Converts note bodies between JSON and a tree of blocks and runs, and flattens that tree to plain
 * text. Decoding goes from the document to its blocks to their runs, with list items recursing
 * through the block decoder, and an error at any depth leaves the outermost call without a partial
 * result. Encoding retraces the same path but lets each block's type choose the keys it writes.
 */
#include "model/RichTextDocument.h"

#include "foundation/JsonCoding.h"

#include <QStringList>
#include <QUuid>

namespace {

constexpr QLatin1StringView kId{"id"};
constexpr QLatin1StringView kType{"type"};
constexpr QLatin1StringView kChildren{"children"};
constexpr QLatin1StringView kItems{"items"};
constexpr QLatin1StringView kLevel{"level"};
constexpr QLatin1StringView kChecked{"checked"};
constexpr QLatin1StringView kLanguage{"language"};
constexpr QLatin1StringView kText{"text"};
constexpr QLatin1StringView kMarks{"marks"};
constexpr QLatin1StringView kHref{"href"};
constexpr QLatin1StringView kSchema{"schema"};
constexpr QLatin1StringView kVersion{"version"};
constexpr QLatin1StringView kBlocks{"blocks"};

// Absent or null gives an empty list; anything but an array fails.
template <typename Decode>
auto optionalElements(const QJsonObject &object, QLatin1StringView key, Decode decode)
{
    // The empty result takes its type from what Json::elements returns for this decoder, so that
    // both return statements deduce the same type. Nothing inside decltype is evaluated.
    if (Json::isAbsent(object, key))
        return decltype(Json::elements(QJsonArray(), decode)){};
    return Json::elements(Json::array(object, key), decode);
}

template <typename T>
QJsonArray toJsonArray(const std::vector<T> &values)
{
    QJsonArray array;
    for (const T &value : values)
        array.append(value.toJson());
    return array;
}

// Walks depth first: a block gives its joined runs, then its own text, then its items. The type is
// not consulted, so a decoded paragraph that carries items still yields their lines here, although
// toJson would drop them.
void appendLines(const RichBlock &block, QStringList &lines)
{
    // Runs are pieces of one line and are joined without a separator: "Hel" and "lo" give "Hello".
    QString runs;
    for (const RichInline &run : block.children)
        runs += run.text;
    if (!runs.isEmpty())
        lines.append(runs);
    if (block.text && !block.text->isEmpty())
        lines.append(*block.text);
    for (const RichBlock &item : block.items)
        appendLines(item, lines);
}

} // namespace

RichInline RichInline::textRun(QString text, std::optional<std::vector<RichMark>> marks)
{
    return RichInline{InlineType::text, std::move(text), std::move(marks), std::nullopt};
}

RichInline RichInline::link(QString text, QString href)
{
    return RichInline{InlineType::link, std::move(text), std::nullopt, std::move(href)};
}

RichInline RichInline::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "rich text run");
    RichInline run;
    run.type = Json::enumeration<InlineType>(object, kType);
    run.text = Json::string(object, kText);
    // Absent or null marks stay nullopt, while an empty array gives an engaged, empty vector. The
    // two compare unequal, and toJson writes the second back as an empty array.
    if (!Json::isAbsent(object, kMarks)) {
        run.marks = Json::elements(Json::array(object, kMarks),
                                   [](const QJsonValue &mark) { return Json::toEnum<RichMark>(mark, "mark"); });
    }
    // Not tied to the run's type: a link without an href still decodes, and a text run that has
    // one keeps it.
    run.href = Json::optionalString(object, kHref);
    return run;
}

QJsonObject RichInline::toJson() const
{
    QJsonObject object{{kType, rawValue(type)}, {kText, text}};
    if (marks) {
        QJsonArray array;
        for (const RichMark mark : *marks)
            array.append(rawValue(mark));
        object.insert(kMarks, array);
    }
    Json::insertIfPresent(object, kHref, href);
    return object;
}

RichBlock RichBlock::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "rich text block");
    RichBlock block;
    block.id = Json::string(object, kId);
    block.type = Json::enumeration<BlockType>(object, kType);
    block.children = optionalElements(object, kChildren, &RichInline::fromJson);
    block.items = optionalElements(object, kItems, &RichBlock::fromJson);
    block.level = Json::optionalInteger(object, kLevel);
    block.checked = Json::optionalBoolean(object, kChecked);
    block.language = Json::optionalString(object, kLanguage);
    block.text = Json::optionalString(object, kText);
    return block;
}

QJsonObject RichBlock::toJson() const
{
    QJsonObject object{{kId, id}, {kType, rawValue(type)}};
    // Without a default, compilers that check enum switches can point out a new block type. Left
    // without a case, it would be written with its id and type alone.
    switch (type) {
    case BlockType::paragraph:
    case BlockType::quote:
        object.insert(kChildren, toJsonArray(children));
        break;
    case BlockType::heading:
        // A heading without a level is written as level 1, so reading it back gives a block that
        // no longer equals the original.
        object.insert(kLevel, level.value_or(1));
        object.insert(kChildren, toJsonArray(children));
        break;
    case BlockType::bulletList:
    case BlockType::orderedList:
        object.insert(kItems, toJsonArray(items));
        break;
    case BlockType::checklist:
        object.insert(kChecked, checked.value_or(false));
        object.insert(kChildren, toJsonArray(children));
        break;
    case BlockType::code:
        Json::insertIfPresent(object, kLanguage, language);
        // Unlike the language, the text key is written even when unset, as an empty string.
        object.insert(kText, text.value_or(QString()));
        break;
    }
    return object;
}

RichTextDocument RichTextDocument::withBlocks(std::vector<RichBlock> blocks)
{
    return RichTextDocument{QString(currentSchema), currentVersion, std::move(blocks)};
}

std::vector<RichBlock> RichTextDocument::emptyBlocks()
{
    RichBlock paragraph;
    // QUuid prints its hexadecimal digits in lower case, hence the conversion.
    paragraph.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    paragraph.type = RichBlock::BlockType::paragraph;
    paragraph.children = {RichInline::textRun(QString())};
    return {paragraph};
}

QString RichTextDocument::plainText() const
{
    QStringList lines;
    for (const RichBlock &block : blocks)
        appendLines(block, lines);
    // Trimming after the join touches only the outer ends: "  a" and "  b" become "a", a line
    // break and "  b".
    return lines.join(u'\n').trimmed();
}

RichTextDocument RichTextDocument::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "rich text document");
    RichTextDocument document;
    document.schema = Json::string(object, kSchema);
    document.version = Json::integer(object, kVersion);
    document.blocks = Json::elements(Json::array(object, kBlocks), &RichBlock::fromJson);
    return document;
}

QJsonObject RichTextDocument::toJson() const
{
    return QJsonObject{{kSchema, schema}, {kVersion, version}, {kBlocks, toJsonArray(blocks)}};
}

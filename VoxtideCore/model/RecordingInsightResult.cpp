/*
 * Reads and writes the insight document and its nested records: sections and mind map nodes, each
 * with references into the transcript. Reading descends from the document through Json::records
 * into each record's own fromJson, and an error at any depth leaves through the outermost call, so
 * no partial document is returned. Writing follows the same nesting with the same keys. The only
 * lookup, earliestReference, works on the decoded references and does not depend on their order.
 */
#include "model/RecordingInsightResult.h"

#include "foundation/JsonCoding.h"

#include <algorithm>

namespace {

using L = QLatin1StringView;

} // namespace

std::optional<RecordingInsightReference> earliestReference(const QList<RecordingInsightReference> &references)
{
    if (references.isEmpty())
        return std::nullopt;
    // The empty list has already returned, so the iterator can be dereferenced. Elements are
    // compared by startMs alone: for starts 900, 300, 300 the second reference is returned, as a
    // copy.
    return *std::ranges::min_element(references, {}, &RecordingInsightReference::startMs);
}

RecordingInsightReference RecordingInsightReference::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "insight reference");
    return RecordingInsightReference{
        Json::string(object, L("segmentId")),
        Json::integer(object, L("startMs")),
    };
}

QJsonObject RecordingInsightReference::toJson() const
{
    return QJsonObject{{QStringLiteral("segmentId"), segmentId}, {QStringLiteral("startMs"), startMs}};
}

RecordingInsightSection RecordingInsightSection::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "insight section");
    // Values fill the members by position. The first three are all strings, so a changed order
    // here or in the struct would compile and silently mix them up. Braced initializers run left
    // to right, so the first bad member in this order is the one reported.
    return RecordingInsightSection{
        Json::string(object, L("id")),
        Json::string(object, L("heading")),
        Json::string(object, L("body")),
        Json::records<RecordingInsightReference>(object, L("references")),
    };
}

QJsonObject RecordingInsightSection::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("heading"), heading},
        {QStringLiteral("body"), body},
        {QStringLiteral("references"), Json::fromRecords(references)},
    };
}

// The nodes stay a flat list: parentId is carried as plain text and is not resolved to a node
// here.
RecordingMindMapNode RecordingMindMapNode::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "mind map node");
    return RecordingMindMapNode{
        Json::string(object, L("id")),
        Json::optionalString(object, L("parentId")),
        Json::string(object, L("label")),
        Json::string(object, L("detail")),
        Json::records<RecordingInsightReference>(object, L("references")),
    };
}

QJsonObject RecordingMindMapNode::toJson() const
{
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("label"), label},
        {QStringLiteral("detail"), detail},
        {QStringLiteral("references"), Json::fromRecords(references)},
    };
    // A root node gets no "parentId" key, which the optional read in fromJson turns back into an
    // empty value.
    Json::insertIfPresent(object, L("parentId"), parentId);
    return object;
}

RecordingInsightResult::MindMap RecordingInsightResult::MindMap::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "mind map");
    return MindMap{Json::records<RecordingMindMapNode>(object, L("nodes"))};
}

QJsonObject RecordingInsightResult::MindMap::toJson() const
{
    return QJsonObject{{QStringLiteral("nodes"), Json::fromRecords(nodes)}};
}

RecordingInsightResult RecordingInsightResult::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "insight document");
    RecordingInsightResult result;
    result.schema = Json::string(object, L("schema"));
    result.version = Json::integer(object, L("version"));
    result.title = Json::string(object, L("title"));
    result.subtitle = Json::string(object, L("subtitle"));
    result.overview = Json::string(object, L("overview"));
    // Topics are bare strings rather than records, so each is converted on its own; the list keeps
    // the document's order and any duplicates.
    for (const QJsonValue &topic : Json::array(object, L("topics")))
        result.topics.append(Json::toString(topic, "topic"));
    result.sections = Json::records<RecordingInsightSection>(object, L("sections"));
    // The only member that may be missing. When it is present it is read as strictly as the rest,
    // so a malformed map fails the document instead of becoming an empty one.
    if (!Json::isAbsent(object, L("mindMap")))
        result.mindMap = MindMap::fromJson(object.value(L("mindMap")));
    return result;
}

QJsonObject RecordingInsightResult::toJson() const
{
    QJsonArray topicArray;
    for (const QString &topic : topics)
        topicArray.append(topic);
    return QJsonObject{
        {QStringLiteral("schema"), schema},
        {QStringLiteral("version"), version},
        {QStringLiteral("title"), title},
        {QStringLiteral("subtitle"), subtitle},
        {QStringLiteral("overview"), overview},
        {QStringLiteral("topics"), topicArray},
        {QStringLiteral("sections"), Json::fromRecords(sections)},
        {QStringLiteral("mindMap"), mindMap.toJson()},
    };
}

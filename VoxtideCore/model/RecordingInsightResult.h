#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <optional>

// The insight document the back end writes about one recording. Every record
// here reads strictly: a missing or mistyped member, or one bad array element,
// fails the whole answer. Time stamps stay the server's text.

// A moment of the transcript that an insight item rests on.
struct RecordingInsightReference
{
    QString segmentId;
    qint64 startMs = 0;

    [[nodiscard]] static RecordingInsightReference fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RecordingInsightReference &, const RecordingInsightReference &) = default;
};

// The reference with the smallest start, the first of equally early ones; none for none.
[[nodiscard]] std::optional<RecordingInsightReference>
earliestReference(const QList<RecordingInsightReference> &references);

struct RecordingInsightSection
{
    QString id;
    QString heading;
    QString body;
    QList<RecordingInsightReference> references;

    [[nodiscard]] static RecordingInsightSection fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RecordingInsightSection &, const RecordingInsightSection &) = default;
};

// A node of the mind map; the nodes form a tree through parentId, and a node
// without one is a root.
struct RecordingMindMapNode
{
    QString id;
    std::optional<QString> parentId;
    QString label;
    QString detail;
    QList<RecordingInsightReference> references;

    [[nodiscard]] static RecordingMindMapNode fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RecordingMindMapNode &, const RecordingMindMapNode &) = default;
};

struct RecordingInsightResult
{
    struct MindMap
    {
        QList<RecordingMindMapNode> nodes;

        [[nodiscard]] static MindMap fromJson(const QJsonValue &value); // throws DecodingError
        [[nodiscard]] QJsonObject toJson() const;

        friend bool operator==(const MindMap &, const MindMap &) = default;
    };

    QString schema;
    qint64 version = 0;
    QString title;
    QString subtitle;
    QString overview;
    QList<QString> topics;
    QList<RecordingInsightSection> sections;
    MindMap mindMap; // documents written before mind maps existed read with an empty one

    [[nodiscard]] static RecordingInsightResult fromJson(const QJsonValue &value); // throws DecodingError
    // Always writes "mindMap", so an export carries the same eight keys for every document.
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RecordingInsightResult &, const RecordingInsightResult &) = default;
};

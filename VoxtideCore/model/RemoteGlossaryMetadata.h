#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QUrl>
#include <optional>

// The catalogue of subject glossaries the back end serves. Every member is
// required and strictly typed: a single bad member fails the whole answer.

struct RemoteGlossaryCatalogEntry
{
    QString id;
    QString label;
    QString description;

    [[nodiscard]] static RemoteGlossaryCatalogEntry fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteGlossaryCatalogEntry &, const RemoteGlossaryCatalogEntry &) = default;
};

// Glossary terms per subject; the JSON keys are the subjects' slugs.
struct RemoteGlossaryCounts
{
    qint64 biology = 0;
    qint64 chemistry = 0;
    std::optional<qint64> biologyChemistry; // older snapshots have no combined glossary
    qint64 computerScience = 0;
    qint64 mathematics = 0;

    // The terms of the glossary biology and chemistry share: its own count when the
    // server sent one, else the sum of the two, held at the largest (or smallest) whole
    // number rather than wrapping round.
    [[nodiscard]] qint64 combinedBiologyChemistry() const;

    [[nodiscard]] static RemoteGlossaryCounts fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteGlossaryCounts &, const RemoteGlossaryCounts &) = default;
};

// One published dataset a glossary is built from.
struct RemoteGlossarySource
{
    QString datasetId;
    QString title;
    QUrl url;
    QUrl resourceUrl;
    QString resourceSha256;
    qint64 declaredAmount = 0;
    qint64 actualRecordCount = 0;
    QString license;
    QUrl licenseUrl;
    QString attribution;
    QString sourceUpdatedAt; // kept as the server's text, not read as a date

    [[nodiscard]] static RemoteGlossarySource fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteGlossarySource &, const RemoteGlossarySource &) = default;
};

struct RemoteGlossaryMetadata
{
    QList<RemoteGlossaryCatalogEntry> catalog;
    QString snapshotVersion;
    RemoteGlossaryCounts counts;
    QList<RemoteGlossarySource> sources;

    [[nodiscard]] static RemoteGlossaryMetadata fromJson(const QJsonValue &value); // throws DecodingError
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const RemoteGlossaryMetadata &, const RemoteGlossaryMetadata &) = default;
};

/*
 * Turns the server's glossary answer into value types and back. RemoteGlossaryMetadata::fromJson
 * checks the outer object and passes its nested parts to the readers of the catalogue entries,
 * counts and sources. A DecodingError from one of them leaves through the outermost call, so the
 * caller gets no half-filled value. The toJson methods go through the same tree the other way
 * under the same keys, and nothing is kept between calls.
 */
#include "model/RemoteGlossaryMetadata.h"

#include "foundation/JsonCoding.h"

#include <QJsonArray>
#include <QtNumeric>

#include <limits>

namespace {

using L = QLatin1StringView;

// An empty text or one the strict parser rejects is no URL; the lenient
// parser would quietly repair text the server never meant as a link.
QUrl requiredUrl(const QJsonObject &object, QLatin1StringView key)
{
    const QString text = Json::string(object, key);
    const QUrl url(text, QUrl::StrictMode);
    // Validity is a matter of syntax: a relative reference such as "a/b" has no scheme and still
    // passes. The message gives the key and leaves out the rejected text; key.data() is read as a
    // C string, so the key has to be null-terminated, as the literals passed in are.
    if (text.isEmpty() || !url.isValid())
        throw DecodingError(std::string("not a URL: \"") + key.data() + '"');
    return url;
}

// Writes the percent-encoded form, so a space in a path goes out as %20 and the text can be read
// again by the strict parser in requiredUrl.
QJsonValue urlValue(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

RemoteGlossaryCatalogEntry RemoteGlossaryCatalogEntry::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "glossary catalogue entry");
    // The initialiser is positional: its order must follow the members in the header. All three
    // are strings, so a swapped pair would still compile.
    return RemoteGlossaryCatalogEntry{
        Json::string(object, L("id")),
        Json::string(object, L("label")),
        Json::string(object, L("description")),
    };
}

QJsonObject RemoteGlossaryCatalogEntry::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("label"), label},
        {QStringLiteral("description"), description},
    };
}

qint64 RemoteGlossaryCounts::combinedBiologyChemistry() const
{
    // The test is for presence, not value: a combined count of 0 from the server is returned as 0
    // and not replaced by the sum.
    if (biologyChemistry)
        return *biologyChemistry;
    // The counts are whatever 64-bit numbers the server sent; their sum must not wrap into
    // a small or negative count.
    qint64 sum = 0;
    // Two numbers can only overflow when they have the same sign, so the sign of biology alone
    // gives the direction: the largest qint64 plus 1 is held at the maximum, the smallest plus -1
    // at the minimum.
    if (qAddOverflow(biology, chemistry, &sum))
        return biology > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return sum;
}

RemoteGlossaryCounts RemoteGlossaryCounts::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "glossary counts");
    // The combined count is the one that may be missing; it stands third here because
    // biologyChemistry is the third member.
    return RemoteGlossaryCounts{
        Json::integer(object, L("biology")),
        Json::integer(object, L("chemistry")),
        Json::optionalInteger(object, L("biology-chemistry")),
        Json::integer(object, L("computer-science")),
        Json::integer(object, L("mathematics")),
    };
}

QJsonObject RemoteGlossaryCounts::toJson() const
{
    QJsonObject object{
        {QStringLiteral("biology"), biology},
        {QStringLiteral("chemistry"), chemistry},
        {QStringLiteral("computer-science"), computerScience},
        {QStringLiteral("mathematics"), mathematics},
    };
    // Writes the server's own count and not the computed sum, so reading the object again still
    // tells "no combined count" from a real one.
    Json::insertIfPresent(object, L("biology-chemistry"), biologyChemistry);
    return object;
}

RemoteGlossarySource RemoteGlossarySource::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "glossary source");
    // Order matters here too: the two amounts share a type, as do the three URLs, and an exchange
    // would go unnoticed by the compiler.
    return RemoteGlossarySource{
        Json::string(object, L("datasetId")),
        Json::string(object, L("title")),
        requiredUrl(object, L("url")),
        requiredUrl(object, L("resourceUrl")),
        Json::string(object, L("resourceSha256")),
        Json::integer(object, L("declaredAmount")),
        Json::integer(object, L("actualRecordCount")),
        Json::string(object, L("license")),
        requiredUrl(object, L("licenseUrl")),
        Json::string(object, L("attribution")),
        Json::string(object, L("sourceUpdatedAt")),
    };
}

QJsonObject RemoteGlossarySource::toJson() const
{
    return QJsonObject{
        {QStringLiteral("datasetId"), datasetId},
        {QStringLiteral("title"), title},
        {QStringLiteral("url"), urlValue(url)},
        {QStringLiteral("resourceUrl"), urlValue(resourceUrl)},
        {QStringLiteral("resourceSha256"), resourceSha256},
        {QStringLiteral("declaredAmount"), declaredAmount},
        {QStringLiteral("actualRecordCount"), actualRecordCount},
        {QStringLiteral("license"), license},
        {QStringLiteral("licenseUrl"), urlValue(licenseUrl)},
        {QStringLiteral("attribution"), attribution},
        {QStringLiteral("sourceUpdatedAt"), sourceUpdatedAt},
    };
}

RemoteGlossaryMetadata RemoteGlossaryMetadata::fromJson(const QJsonValue &value)
{
    const QJsonObject object = Json::requireObject(value, "glossary metadata");
    // A missing "counts" reaches its reader as an undefined value and is turned down there by
    // requireObject, so it needs no check here.
    return RemoteGlossaryMetadata{
        Json::records<RemoteGlossaryCatalogEntry>(object, L("catalog")),
        Json::string(object, L("snapshotVersion")),
        RemoteGlossaryCounts::fromJson(object.value(L("counts"))),
        Json::records<RemoteGlossarySource>(object, L("sources")),
    };
}

QJsonObject RemoteGlossaryMetadata::toJson() const
{
    return QJsonObject{
        {QStringLiteral("catalog"), Json::fromRecords(catalog)},
        {QStringLiteral("snapshotVersion"), snapshotVersion},
        {QStringLiteral("counts"), counts.toJson()},
        {QStringLiteral("sources"), Json::fromRecords(sources)},
    };
}

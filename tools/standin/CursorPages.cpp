/*
 * Turns a listing request's query into a limit and a start key, and builds the sort keys and
 * cursors that paging rests on. A cursor is the base64 of the listing's name, a newline and the
 * last key served; read() undoes what cursorAfter() made.
 */
#include "standin/CursorPages.h"

#include <QUrl>

namespace CursorPages {

namespace {

// `error` goes into the JSON unescaped, so pass only text that needs no escaping.
StandInAnswer badRequest(const char *error)
{
    return StandInAnswer::json(400, QByteArrayLiteral(R"({"error":")") + error + QByteArrayLiteral(R"("})"));
}

// Both kinds of key start with 16 hex digits so that the text order is the number order.
QString keyFrom(quint64 number, const QString &id)
{
    // 255 with id "a" becomes "00000000000000ff|a". The id is filled in last, so a "%1" inside it
    // stays as it is.
    return QStringLiteral("%1|%2").arg(number, 16, 16, QLatin1Char('0')).arg(id);
}

} // namespace

std::variant<PageRequest, StandInAnswer> read(const RecordedRequest &request, QByteArrayView listing, int defaultLimit,
                                              int maxLimit)
{
    PageRequest page{defaultLimit, std::nullopt};
    for (const QByteArray &item : request.query().split('&')) {
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        const QByteArray name = QUrl::fromPercentEncoding(item.left(equals < 0 ? item.size() : equals)).toUtf8();
        // A bare "limit" without "=" gets an empty value, which then fails as a number.
        const QString value = equals < 0 ? QString() : QUrl::fromPercentEncoding(item.mid(equals + 1));
        if (name == "limit") {
            bool isNumber = false;
            page.limit = value.toInt(&isNumber);
            if (!isNumber || page.limit < 1 || page.limit > maxLimit)
                return badRequest("invalid_limit");
        } else if (name == "cursor") {
            const auto decoded
                = QByteArray::fromBase64Encoding(value.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
            // The newline ends the name, so a cursor of listing "ab" does not pass for listing
            // "a".
            const QByteArray prefix = listing.toByteArray() + '\n';
            if (!decoded || !decoded.decoded.startsWith(prefix))
                return badRequest("invalid_cursor");
            page.afterKey = QString::fromUtf8(decoded.decoded.mid(prefix.size()));
        }
    }
    return page;
}

QByteArray cursorAfter(QByteArrayView listing, const QString &key)
{
    return (listing.toByteArray() + '\n' + key.toUtf8()).toBase64();
}

QString ascendingKey(qint64 msecsSinceEpoch, const QString &id)
{
    // Shifted so that instants before 1970 keep their order as unsigned numbers.
    return keyFrom(quint64(msecsSinceEpoch) ^ (quint64(1) << 63), id);
}

QString descendingKey(qint64 msecsSinceEpoch, const QString &id)
{
    // Inverting every bit reverses the order: instant 0 gives 7fffffffffffffff and instant 1 gives
    // 7ffffffffffffffe, which sorts first. Ids within one instant still ascend.
    return keyFrom(~(quint64(msecsSinceEpoch) ^ (quint64(1) << 63)), id);
}

StandInAnswer answer(const QByteArray &jsonArray, const std::optional<QByteArray> &nextCursor)
{
    StandInAnswer a = StandInAnswer::json(200, jsonArray);
    if (nextCursor)
        a.headers.append({QByteArrayLiteral("X-Next-Cursor"), *nextCursor});
    return a;
}

} // namespace CursorPages

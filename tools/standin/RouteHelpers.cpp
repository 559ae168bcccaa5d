#include "standin/RouteHelpers.h"

#include <QUrl>

namespace RouteHelpers {

bool hasBearerToken(const RecordedRequest &request)
{
    const std::optional<QByteArray> authorization = request.header("Authorization");
    if (!authorization)
        return false;
    // The scheme name is case-insensitive; the token must hold something besides spaces.
    const qsizetype space = authorization->indexOf(' ');
    if (space < 0)
        return false;
    if (QByteArrayView(*authorization).first(space).compare("Bearer", Qt::CaseInsensitive) != 0)
        return false;
    return !authorization->mid(space + 1).trimmed().isEmpty();
}

StandInAnswer unauthorized()
{
    return StandInAnswer::json(401, QByteArrayLiteral(R"({"error":"unauthorized"})"));
}

QString decodedCapture(const QRegularExpressionMatch &match, int group)
{
    return QUrl::fromPercentEncoding(match.captured(group).toLatin1());
}

} // namespace RouteHelpers

#include "app/SupportChatHandOver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// One JSON string, escaped as JSON escapes it; the page form and the script both use it.
QByteArray jsonString(const QString &text)
{
    // An array of one string is the shortest way through Qt's own escaping.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray jsonOptionalString(const std::optional<QString> &text)
{
    return text ? jsonString(*text) : QByteArrayLiteral("null");
}

} // namespace

QByteArray supportChatIdentityPageForm(const std::optional<SupportChatIdentity> &identity)
{
    if (!identity)
        return QByteArrayLiteral("null");
    // Written by hand: the page reads the keys in this order, and a QJsonObject would
    // leave out the null ones' order to its own sorting.
    return "{\"email\":" + jsonOptionalString(identity->email) + ",\"identifier\":" + jsonString(identity->identifier)
        + ",\"identifierHash\":" + jsonString(identity->identifierHash)
        + ",\"name\":" + jsonOptionalString(identity->name) + "}";
}

QString supportChatHandOverScript(const QByteArray &pageForm, const QUrl &webOrigin)
{
    const QString protocol = webOrigin.scheme().toLower() + u':';
    // The page spells an IPv6 host in brackets, as its address does.
    QString host = webOrigin.host().toLower();
    if (host.contains(u':'))
        host = u'[' + host + u']';
    // `location` cannot be redefined by the page, so the check sees the document's real
    // origin when the script runs, however long after the request it does.
    return QStringLiteral(
               "(function () {"
               "if (window.location.protocol !== %1 || window.location.hostname.toLowerCase() !== %2) return;"
               "var identity = %3;"
               "var looks = 0;"
               "function look() {"
               "if (typeof window.startSupportChat === 'function') { window.startSupportChat(identity); return; }"
               "if (++looks < 31) setTimeout(look, 100);"
               "}"
               "look();"
               "})();")
        .arg(QString::fromUtf8(jsonString(protocol)), QString::fromUtf8(jsonString(host)), QString::fromUtf8(pageForm));
}

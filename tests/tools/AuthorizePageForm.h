#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QUrl>

#include <utility>

// The stand-in's hosted authorize page as a browser reads it: the hidden fields of its one
// form, and the form-encoded body its "Continue" posts.
namespace AuthorizePageForm {

using Items = QList<std::pair<QString, QString>>;

// name=value pairs joined by "&", every name and value percent-encoded ("+" as %2B).
[[nodiscard]] inline QByteArray formEncoded(const Items &items)
{
    QByteArrayList pairs;
    for (const auto &[name, value] : items)
        pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
    return pairs.join('&');
}

// The hidden fields of the page's form, their HTML escapes undone.
[[nodiscard]] inline Items hiddenFields(const QByteArray &page)
{
    static const QRegularExpression field(QStringLiteral(R"re(<input type="hidden" name="([^"]*)" value="([^"]*)">)re"));
    const auto unescaped = [](QString text) {
        return text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
            .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    };
    Items fields;
    for (auto match = field.globalMatch(QString::fromUtf8(page)); match.hasNext();) {
        const QRegularExpressionMatch m = match.next();
        fields.append({unescaped(m.captured(1)), unescaped(m.captured(2))});
    }
    return fields;
}

} // namespace AuthorizePageForm

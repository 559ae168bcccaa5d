/*
 * Chooses the back end's address and checks it, giving either a URL or a text that says what is
 * wrong. The environment is read in one place only, and the choice itself works on plain
 * arguments. The result is kept for the life of the process.
 */
#include "api/APIBaseURL.h"

#include <QByteArray>
#include <QtGlobal>

namespace APIBaseURL {

std::optional<QUrl> absoluteWebAddress(const QString &text)
{
    // The value is used as it stands, without trimming: a stray blank is an error
    // the user should see, not something to guess around.
    QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    if (!url.isValid() || (scheme != u"https" && scheme != u"http") || url.host().isEmpty())
        return std::nullopt;
    return url;
}

Resolution resolve(const std::optional<QString> &environmentValue, const QString &builtIn)
{
    // An empty environment value is still a value: it ends in the error below and does not fall
    // back to the built-in address.
    const QString text = environmentValue.value_or(builtIn);
    const QString source = environmentValue ? QStringLiteral("VOXTIDE_API_URL") : QStringLiteral("The built-in API address");
    if (text.isEmpty())
        return {std::nullopt, source + QStringLiteral(" is set but empty; give the back end's base URL, for example https://host/api.")};

    std::optional<QUrl> url = absoluteWebAddress(text);
    if (!url)
        return {std::nullopt, source + QStringLiteral(" is not an absolute http or https URL.")};
    return {std::move(url), {}};
}

const Resolution &processWide()
{
    // A function-local static is initialised once, even when several threads make the first call
    // together.
    static const Resolution resolution = [] {
        std::optional<QString> environmentValue;
        if (qEnvironmentVariableIsSet("VOXTIDE_API_URL"))
            environmentValue = qEnvironmentVariable("VOXTIDE_API_URL");
        return resolve(environmentValue, QStringLiteral(VOXTIDE_DEFAULT_API_URL));
    }();
    return resolution;
}

QUrl apiBaseURL()
{
    // Yields an empty QUrl when the resolution failed.
    return processWide().url.value_or(QUrl());
}

} // namespace APIBaseURL

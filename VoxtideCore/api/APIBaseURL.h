#pragma once

#include <QString>
#include <QUrl>
#include <optional>

// The back end's base URL: VOXTIDE_API_URL when it is set (even to an empty text),
// else the built-in address. Worked out once per process.
namespace APIBaseURL {

struct Resolution
{
    std::optional<QUrl> url;
    QString problem; // why `url` is absent, for the start-up message; empty otherwise
};

// `text` as an absolute http or https URL with a host, taken as it stands (no trimming);
// nullopt for anything else. The one rule for every address the environment may give.
[[nodiscard]] std::optional<QUrl> absoluteWebAddress(const QString &text);

// Pure: the environment value (nullopt when the variable is unset) and the built-in address.
[[nodiscard]] Resolution resolve(const std::optional<QString> &environmentValue, const QString &builtIn);

// The process-wide resolution; later changes of the environment have no effect.
[[nodiscard]] const Resolution &processWide();

// The process-wide base URL. Only valid after the start-up check has passed.
[[nodiscard]] QUrl apiBaseURL();

} // namespace APIBaseURL

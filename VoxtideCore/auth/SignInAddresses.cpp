/*
 * Works out the sign-in addresses by laying environment values over the built-in ones.
 * processWide() gathers both once and hands them to resolve(), which takes the variables in a
 * fixed order and stops at the first one it refuses. A Resolution therefore holds either a
 * complete set of addresses or one problem, never a partly overridden set.
 */
#include "auth/SignInAddresses.h"

#include "api/APIBaseURL.h"

#include <QRegularExpression>
#include <QtGlobal>

namespace SignInAddresses {

namespace {

// An address from the environment, or the problem with it.
std::optional<QUrl> checkedAddress(const QString &variable, const QString &text, QString &problem)
{
    // variable() passes on a variable that is set to nothing as an empty text, which gets its own
    // message here.
    if (text.isEmpty()) {
        problem = variable + QStringLiteral(" is set but empty; give a base URL, for example http://127.0.0.1:8080.");
        return std::nullopt;
    }
    std::optional<QUrl> url = APIBaseURL::absoluteWebAddress(text);
    if (!url)
        problem = variable + QStringLiteral(" is not an absolute http or https URL.");
    return url;
}

// The hosted service's form of a client identifier: word characters and "+", 1 to 128.
bool isClientID(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_+]{1,128}$"));
    return form.match(text).hasMatch();
}

std::optional<QString> variable(const char *name)
{
    // Tested separately because the text alone cannot tell an unset variable, which keeps the
    // built-in value, from an empty one, which resolve() refuses.
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qEnvironmentVariable(name);
}

} // namespace

Resolution resolve(const Environment &environment, const Addresses &builtIn, bool developmentBuild)
{
    // Returns before any check, so a release build gets addresses even if a caller filled in the
    // environment.
    if (!developmentBuild)
        return {builtIn, {}};

    // Starting from a copy leaves the fields of unset variables alone: with only VOXTIDE_CLIENT_ID
    // set to "abc_1", the result has that identifier and both built-in addresses.
    Addresses addresses = builtIn;
    QString problem;
    if (environment.hostedDomain) {
        const auto url = checkedAddress(QStringLiteral("VOXTIDE_HOSTED_DOMAIN"), *environment.hostedDomain, problem);
        if (!url)
            return {std::nullopt, problem};
        addresses.hostedDomain = *url;
    }
    if (environment.clientID) {
        if (!isClientID(*environment.clientID))
            return {std::nullopt, QStringLiteral("VOXTIDE_CLIENT_ID is not a client identifier: 1 to 128 letters, "
                                                 "digits, \"_\" or \"+\".")};
        addresses.clientID = *environment.clientID;
    }
    if (environment.nativeAuthBaseURL) {
        const auto url =
            checkedAddress(QStringLiteral("VOXTIDE_NATIVE_AUTH_BASE_URL"), *environment.nativeAuthBaseURL, problem);
        if (!url)
            return {std::nullopt, problem};
        addresses.nativeAuthBaseURL = url;
    }
    return {addresses, {}};
}

Addresses builtIn()
{
    const QUrl nativeBase(QStringLiteral(VOXTIDE_NATIVE_AUTH_BASE_URL));
    // An empty build setting becomes nullopt, not an empty QUrl, because nullopt is what stands
    // for the API address.
    return Addresses{QUrl(QStringLiteral(VOXTIDE_HOSTED_DOMAIN)), QStringLiteral(VOXTIDE_CLIENT_ID),
                     nativeBase.isEmpty() ? std::nullopt : std::optional<QUrl>(nativeBase)};
}

const Resolution &processWide()
{
    // A local static is initialised once even if several threads make the first call together.
    static const Resolution resolution = [] {
        // A release build does not even read the variables.
        Environment environment;
        if (VOXTIDE_DEVELOPMENT_BUILD) {
            environment.hostedDomain = variable("VOXTIDE_HOSTED_DOMAIN");
            environment.clientID = variable("VOXTIDE_CLIENT_ID");
            environment.nativeAuthBaseURL = variable("VOXTIDE_NATIVE_AUTH_BASE_URL");
        }
        return resolve(environment, builtIn(), VOXTIDE_DEVELOPMENT_BUILD);
    }();
    return resolution;
}

} // namespace SignInAddresses

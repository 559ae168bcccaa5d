#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Where this build signs in: the hosted identity service, the application's client
// identifier there, and the base of the back end's own sign-in endpoints.
//
// A release build signs in at its built-in addresses as written and never looks at the
// environment. A development build (configured with VOXTIDE_DEVELOPMENT_BUILD) takes each
// value from the environment variable of the same name as the build setting when that is
// set, so that a development run reaches a local stand-in on whatever port it got:
// VOXTIDE_HOSTED_DOMAIN, VOXTIDE_CLIENT_ID and VOXTIDE_NATIVE_AUTH_BASE_URL.
namespace SignInAddresses {

struct Addresses
{
    QUrl hostedDomain;
    QString clientID;
    // nullopt: the back end's sign-in endpoints live below its built-in API address.
    std::optional<QUrl> nativeAuthBaseURL;

    friend bool operator==(const Addresses &, const Addresses &) = default;
};

// The three variables; nullopt for one that is not set.
struct Environment
{
    std::optional<QString> hostedDomain;
    std::optional<QString> clientID;
    std::optional<QString> nativeAuthBaseURL;
};

struct Resolution
{
    std::optional<Addresses> addresses;
    QString problem; // why `addresses` is absent, for the start-up message; empty otherwise
};

// Pure. A value that is set must be usable as it stands: an empty or malformed one is
// refused with a message naming the variable, never replaced by the built-in value.
[[nodiscard]] Resolution resolve(const Environment &environment, const Addresses &builtIn, bool developmentBuild);

// The addresses written into this build.
[[nodiscard]] Addresses builtIn();

// The process-wide resolution, worked out once; later changes of the environment have no
// effect.
[[nodiscard]] const Resolution &processWide();

} // namespace SignInAddresses

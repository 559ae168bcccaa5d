/*
 * Maps the error of a failed change to a message and a decision whether to read the settings
 * again. Exceptions are first sorted by type; client errors are then sorted by HTTP status and,
 * for 409 and 503, by the error code.
 */
#include "account/EmailPreferencesFailure.h"

#include "account/EmailPreferencesCopy.h"
#include "api/HTTPSession.h"
#include "model/APIClientError.h"

namespace Copy = EmailPreferencesCopy;

EmailPreferencesFailure EmailPreferencesFailure::fromError(const APIClientError &error)
{
    const auto status = error.statusCode();
    // Without a status the outcome on the server is unknown, hence the reread.
    if (!status)
        return {Copy::saveFailed(), true};

    const std::optional<QString> code = error.errorCode();
    switch (*status) {
    case 400:
        return {Copy::saveFailed(), false};
    case 401:
        return {Copy::signInExpired(), false};
    case 409:
        // An absent code equals none of these literals, so a 409 without one reaches the general
        // save failure below.
        if (code == u"email_address_unavailable")
            return {Copy::addressRefused(), true};
        if (code == u"email_unavailable")
            return {Copy::unavailableNothingChanged(), true};
        return {Copy::saveFailed(), true};
    case 423:
        return {Copy::saveFailed(), false};
    case 429:
        return {Copy::rateLimited(), false};
    case 503:
        if (code == u"email_unavailable")
            return {Copy::unavailableNothingChanged(), true};
        // Unlike the other 503 answers, this one keeps the settings as they are, without a reread.
        if (code == u"account_status_unavailable")
            return {Copy::saveFailed(), false};
        return {Copy::saveFailed(), true};
    default:
        return {Copy::saveFailed(), true};
    }
}

EmailPreferencesFailure EmailPreferencesFailure::fromException(std::exception_ptr error)
{
    // Rethrowing is how the type behind the pointer is found; std::rethrow_exception requires a
    // non-null pointer.
    try {
        std::rethrow_exception(error);
    } catch (const APIClientError &clientError) {
        return fromError(clientError);
    } catch (const TransportError &) {
        return {Copy::unreachable(), true};
    } catch (...) {
        return {Copy::saveFailed(), true};
    }
}

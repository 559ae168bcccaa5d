#pragma once

#include <QString>
#include <exception>

class APIClientError;

// What a failed change means for the user: the message to show, and whether
// the settings must be read again before deciding what the switch now shows
// (the change may or may not have reached the server).
//
// Account restrictions and cancellations are handled before this mapping and
// must not be passed here.
struct EmailPreferencesFailure
{
    QString message;
    bool rereads = true;

    [[nodiscard]] static EmailPreferencesFailure fromError(const APIClientError &error);
    // Any error a change request threw: client errors as above, transport
    // errors as unreachable, everything else as a failed save.
    [[nodiscard]] static EmailPreferencesFailure fromException(std::exception_ptr error);

    friend bool operator==(const EmailPreferencesFailure &, const EmailPreferencesFailure &) = default;
};

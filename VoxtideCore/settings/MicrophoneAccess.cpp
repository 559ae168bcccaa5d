/*
 * Reduces the permission status to the three answers the audio pane knows and gives each its text.
 */
#include "settings/MicrophoneAccess.h"

MicrophoneAccess microphoneAccess(MicrophoneAuthorization status)
{
    switch (status) {
    case MicrophoneAuthorization::authorized:
        return MicrophoneAccess::allowed;
    case MicrophoneAuthorization::denied:
    case MicrophoneAuthorization::restricted:
        return MicrophoneAccess::notAllowed;
    case MicrophoneAuthorization::notDetermined:
        // Leaving the switch, rather than returning here, gives a value outside the enumerators
        // the notAsked answer too.
        break;
    }
    return MicrophoneAccess::notAsked;
}

QString microphoneAccessText(MicrophoneAccess access)
{
    switch (access) {
    case MicrophoneAccess::allowed:
        return QStringLiteral("Allowed");
    case MicrophoneAccess::notAllowed:
        return QStringLiteral("Not allowed");
    case MicrophoneAccess::notAsked:
        break;
    }
    return QStringLiteral("Not asked");
}

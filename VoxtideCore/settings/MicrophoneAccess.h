#pragma once

#include <QString>

// What the desktop says of the application's use of the microphone, as the sound server or
// the sandbox's permission store reports it. Nothing here asks for the permission.
enum class MicrophoneAuthorization {
    notDetermined,
    restricted,
    denied,
    authorized,
};

// How the audio pane words it.
enum class MicrophoneAccess {
    allowed,
    notAllowed,
    notAsked,
};

[[nodiscard]] MicrophoneAccess microphoneAccess(MicrophoneAuthorization status);
[[nodiscard]] QString microphoneAccessText(MicrophoneAccess access);

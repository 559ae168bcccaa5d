#pragma once

#include <QByteArray>
#include <QtGlobal>

// Playback as the desktop's mixer lists it: "Voxtide", as capture is listed, with the media
// role of played media, instead of the "QtPulseAudio:<pid>" Qt Multimedia names its
// connections. Qt makes a new connection to the sound server for its devices and for every
// output it starts, and libpulse reads the properties of a connection from the environment
// as the connection is made; so the properties are in the environment only while this
// program's outputs start, and no program it starts (the browser of a sign-in) takes them.
// A property the user set in the same variable wins.
//
// Main thread only, like everything that starts an output or another program.
class PlaybackOutputIdentity final
{
public:
    static constexpr char variable[] = "PULSE_PROP_OVERRIDE";
    static constexpr char properties[] = "application.name='Voxtide' application.id='com.voxtide.Voxtide' "
                                         "application.icon_name='voxtide' media.role='music'";

    // At start, before any other thread runs: the variable exists from then on, so that the
    // scopes only change its value (never the environment's list, which other threads read).
    // An empty value means nothing to libpulse.
    static void prepareProcess()
    {
        if (!qEnvironmentVariableIsSet(variable))
            qputenv(variable, QByteArray());
    }

    // While alive, outputs started on this thread connect as this application.
    PlaybackOutputIdentity()
        : m_before(qgetenv(variable))
    {
        // libpulse applies them in order, so the user's own come last and win.
        qputenv(variable, m_before.isEmpty() ? QByteArray(properties) : QByteArray(properties) + ' ' + m_before);
    }
    ~PlaybackOutputIdentity() { qputenv(variable, m_before); }
    PlaybackOutputIdentity(const PlaybackOutputIdentity &) = delete;
    PlaybackOutputIdentity &operator=(const PlaybackOutputIdentity &) = delete;

private:
    QByteArray m_before;
};

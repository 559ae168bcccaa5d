#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A sound server of the test's own: PulseAudio in a private runtime folder with one
// null output, "vsink", whose monitor carries whatever is played into it. Nothing
// outside the test can reach it, and it goes away with the object.
class PrivatePulseAudio
{
public:
    PrivatePulseAudio() = default;
    ~PrivatePulseAudio();
    PrivatePulseAudio(const PrivatePulseAudio &) = delete;
    PrivatePulseAudio &operator=(const PrivatePulseAudio &) = delete;

    // Whether the sound server and its tools are installed at all.
    [[nodiscard]] static bool isAvailable();

    // Starts the server and waits (bounded) until it answers; the reason when it does not.
    // After stop(), starts it again at the same address.
    [[nodiscard]] std::optional<QString> start();
    void stop();

    // The address a client connects to.
    [[nodiscard]] QString serverAddress() const;
    // The environment for the server's command-line tools.
    [[nodiscard]] QProcessEnvironment environment() const;
    [[nodiscard]] QString folder() const { return m_folder ? m_folder->path() : QString(); }

    // Runs pactl (bounded) and returns its output; empty when it failed.
    [[nodiscard]] QString pactl(const QStringList &arguments) const;
    // Loads a module and returns its index, or -1.
    [[nodiscard]] int loadModule(const QString &name, const QStringList &arguments) const;
    [[nodiscard]] bool unloadModule(int index) const;

    // Plays a sound file into vsink as the named application; the process runs on its own.
    [[nodiscard]] std::unique_ptr<QProcess> play(const QString &file, const QString &applicationName) const;

    // Speech (espeak-ng), repeated until it lasts about `seconds`; silence of that
    // length. Both in the private folder; empty when the tools failed.
    [[nodiscard]] QString makeSpeech(const QString &text, int seconds) const;
    [[nodiscard]] QString makeSilence(int seconds) const;
    // A sine tone of `hertz` lasting `seconds`, quiet enough to talk over; empty when sox
    // failed.
    [[nodiscard]] QString makeTone(int hertz, int seconds) const;

    // What vsink plays during the next `milliseconds`: signed 16-bit mono samples at
    // `sampleRate`; empty when the recorder failed.
    [[nodiscard]] QByteArray recordOutput(int milliseconds, int sampleRate) const;

private:
    std::unique_ptr<QTemporaryDir> m_folder;
    std::unique_ptr<QProcess> m_server;
};

#pragma once

#include <QString>

#include <memory>

class AudioCaptureBackend;
class AudioDeviceDirectory;
class SoundServerConnection;

// The sound server as the app sees it, connected on first use: nothing of libpulse is
// mapped, and no connection made, until something needs the server. The directory's
// first refresh() (the audio-source menu about to open, a capture starting, the list of
// applications to share) opens the sound-server module on a pool thread, connects, and
// returns with the server's devices; until then the directory's snapshot is empty and
// hasListed() is false. The directory then follows the server's change events as the
// module's own directory does.
//
// When the module cannot be opened, the directory stays empty (as without a sound server),
// a capture fails to start, and the audio log says which module is missing and why.
//
// Main thread only.
class SoundServerOnFirstUse final
{
public:
    // An empty server address means the usual server.
    explicit SoundServerOnFirstUse(QString serverAddress = {});
    ~SoundServerOnFirstUse();
    SoundServerOnFirstUse(const SoundServerOnFirstUse &) = delete;
    SoundServerOnFirstUse &operator=(const SoundServerOnFirstUse &) = delete;

    [[nodiscard]] AudioDeviceDirectory &directory();
    [[nodiscard]] AudioCaptureBackend &captureBackend();
    // The module's connection once made; null before the first use and without the module.
    [[nodiscard]] SoundServerConnection *connection() const;

private:
    class Directory;
    class Backend;

    std::unique_ptr<Directory> m_directory;
    std::unique_ptr<Backend> m_backend;
};

/*
 * Runs a PulseAudio server of its own in a temporary folder, so tests can play and record without
 * touching the user's sound setup. start() creates the folder and waits until the server answers;
 * the other instance methods that run tools depend on that folder, so start() must come first.
 * They launch command-line programs with an environment that leads to this server. Sounds are
 * generated as files in the folder, played into a null sink and recorded from its monitor.
 */
#include "PrivatePulseAudio.h"

#include "ChildProcess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QThread>

using namespace std::chrono_literals;

namespace {

// Returns true for a normal exit with code zero. A program that is missing, crashes or takes more
// than 15 seconds gives false. The output is filled in whenever the program finished, even if its
// exit code reports an error.
bool run(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
         QString *output = nullptr)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(15000)) {
        // The second wait lets the killed process be collected before its QProcess object is
        // destroyed.
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = QString::fromUtf8(process.readAllStandardOutput());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

// The server is stopped before the members go, so the folder still exists while it shuts down.
PrivatePulseAudio::~PrivatePulseAudio()
{
    stop();
}

// Looks for the server and two client tools. espeak-ng, sox and parec are not looked for here: the
// methods that need them return an empty result when they cannot be run.
bool PrivatePulseAudio::isAvailable()
{
    for (const char *tool : {"pulseaudio", "pactl", "paplay"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
            return false;
    }
    return true;
}

// Returns nothing on success and otherwise the reason as text, for the caller to show.
std::optional<QString> PrivatePulseAudio::start()
{
    // A restart keeps the folder, so the server comes back at the same address.
    if (!m_folder)
        m_folder = std::make_unique<QTemporaryDir>();
    if (!m_folder->isValid())
        return QStringLiteral("no temporary folder");
    QFile::setPermissions(m_folder->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    m_server = std::make_unique<QProcess>();
    endWithParent(*m_server);
    QProcessEnvironment serverEnvironment = environment();
    // The server writes its cookie and state under HOME: keep them in the private folder.
    serverEnvironment.insert(QStringLiteral("HOME"), m_folder->path());
    // PULSE_SERVER tells clients where to connect. The server must not inherit it, as it is the
    // one that will listen at that address.
    serverEnvironment.remove(QStringLiteral("PULSE_SERVER"));
    m_server->setProcessEnvironment(serverEnvironment);
    // Error output is merged in, so the texts returned below can quote what the server complained
    // about. With -n it loads no default script, just the two modules named here; vsink is the
    // sink that play() feeds and recordOutput() listens to.
    m_server->setProcessChannelMode(QProcess::MergedChannels);
    // Only our own user can reach the socket in the 0700 folder, so it needs no cookie.
    m_server->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--load=module-native-protocol-unix auth-anonymous=1"),
                     QStringLiteral("--load=module-null-sink sink_name=vsink")});
    if (!m_server->waitForStarted(5000))
        return QStringLiteral("pulseaudio did not start");

    QDeadlineTimer deadline(10s);
    while (!deadline.hasExpired()) {
        if (m_server->state() != QProcess::Running)
            return QStringLiteral("pulseaudio exited: ") + QString::fromUtf8(m_server->readAll());
        // The socket file may be there before the server answers, so a real request has to succeed
        // as well. Looking for the file first saves starting pactl on every round.
        if (QFileInfo::exists(m_folder->filePath(QStringLiteral("pulse/native")))
            && run(QStringLiteral("pactl"), {QStringLiteral("info")}, environment())) {
            return std::nullopt;
        }
        QThread::msleep(50);
    }
    return QStringLiteral("pulseaudio did not answer in time: ") + QString::fromUtf8(m_server->readAll());
}

// Asks the server to end, waits up to five seconds, then kills it. Calling it twice or before
// start() does nothing. The folder is kept, so a later start() uses the same address.
void PrivatePulseAudio::stop()
{
    if (m_server && m_server->state() != QProcess::NotRunning) {
        m_server->terminate();
        if (!m_server->waitForFinished(5000)) {
            m_server->kill();
            m_server->waitForFinished(2000);
        }
    }
    m_server.reset();
}

// The server puts its socket at pulse/native below its runtime folder, and clients are given that
// same path. The folder must exist, so this is valid after start() has created it.
QString PrivatePulseAudio::serverAddress() const
{
    return QStringLiteral("unix:") + m_folder->filePath(QStringLiteral("pulse/native"));
}

// Starts from the system environment so that tools are still found on the path, then overrides
// both variables by which a client could find the user's own server.
QProcessEnvironment PrivatePulseAudio::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder->path());
    environment.insert(QStringLiteral("PULSE_SERVER"), serverAddress());
    return environment;
}

// An empty string means either that the command failed or that it printed nothing.
QString PrivatePulseAudio::pactl(const QStringList &arguments) const
{
    QString output;
    if (!run(QStringLiteral("pactl"), arguments, environment(), &output))
        return {};
    return output;
}

// pactl prints the index of the new module, so "23" and a line break become 23. If the command
// fails, the empty text is no number and the result is -1. Keep the index for unloadModule().
int PrivatePulseAudio::loadModule(const QString &name, const QStringList &arguments) const
{
    const QString output = pactl(QStringList{QStringLiteral("load-module"), name} + arguments).trimmed();
    bool ok = false;
    const int index = output.toInt(&ok);
    return ok ? index : -1;
}

bool PrivatePulseAudio::unloadModule(int index) const
{
    return run(QStringLiteral("pactl"), {QStringLiteral("unload-module"), QString::number(index)}, environment());
}

// Returns at once, without waiting for the player to start; the caller owns the process and
// decides how long it lives. The name is given both as client name and as application property, so
// the stream can be recognised by either.
std::unique_ptr<QProcess> PrivatePulseAudio::play(const QString &file, const QString &applicationName) const
{
    auto player = std::make_unique<QProcess>();
    endWithParent(*player);
    player->setProcessEnvironment(environment());
    player->start(QStringLiteral("paplay"), {QStringLiteral("--device=vsink"),
                                             QStringLiteral("--client-name=") + applicationName,
                                             QStringLiteral("--property=application.name=") + applicationName, file});
    return player;
}

QString PrivatePulseAudio::makeSpeech(const QString &text, int seconds) const
{
    const QString once = m_folder->filePath(QStringLiteral("speech-once.wav"));
    // sox counts repeats after the first pass, so half the seconds, rounded down, gives the extra
    // copies. For 10 seconds that is 5 repeats, or six copies of the phrase; a negative length is
    // raised to no repeats. Both file names are fixed, so a later call overwrites the earlier
    // speech.
    const QString repeated = m_folder->filePath(QStringLiteral("speech.wav"));
    if (!run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), once, text}, environment()))
        return {};
    // The phrase lasts a few seconds; sox repeats it to the length asked for.
    if (!run(QStringLiteral("sox"),
             {once, repeated, QStringLiteral("repeat"), QString::number(std::max(0, seconds / 2))}, environment())) {
        return {};
    }
    return repeated;
}

QString PrivatePulseAudio::makeTone(int hertz, int seconds) const
{
    // The pitch is part of the name, so tones of different pitch can exist side by side. Asking
    // for the same pitch again replaces the file.
    const QString path = m_folder->filePath(QStringLiteral("tone-%1.wav").arg(hertz));
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("24000"), QStringLiteral("-c"),
              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("synth"),
              QString::number(seconds), QStringLiteral("sine"), QString::number(hertz), QStringLiteral("vol"),
              QStringLiteral("0.3")},
             environment())) {
        return {};
    }
    return path;
}

// Returns raw 16-bit mono samples from the sink's monitor, or nothing if the recorder did not
// start. One second at 24000 Hz comes to about 48000 bytes, less what is lost while the recorder
// connects.
QByteArray PrivatePulseAudio::recordOutput(int milliseconds, int sampleRate) const
{
    QProcess recorder;
    recorder.setProcessEnvironment(environment());
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("--device=vsink.monitor"), QStringLiteral("--format=s16le"),
                    QStringLiteral("--rate=") + QString::number(sampleRate), QStringLiteral("--channels=1"),
                    QStringLiteral("--latency-msec=20")});
    if (!recorder.waitForStarted(5000))
        return {};
    // The recorder streams until it is stopped: what it wrote by then is the sample.
    (void)recorder.waitForFinished(milliseconds);
    QByteArray samples = recorder.readAllStandardOutput();
    // It is asked to end first, so it can still write out what it holds; that remainder is added
    // below. Killing is left for a recorder that does not end within two seconds.
    recorder.terminate();
    if (!recorder.waitForFinished(2000))
        recorder.kill();
    samples += recorder.readAllStandardOutput();
    return samples;
}

QString PrivatePulseAudio::makeSilence(int seconds) const
{
    // sox's null input is endless silence, so the trim from 0 sets the length. The name is fixed,
    // and a new call replaces the earlier file.
    const QString path = m_folder->filePath(QStringLiteral("silence.wav"));
    if (!run(QStringLiteral("sox"),
             {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"), QStringLiteral("-c"),
              QStringLiteral("1"), QStringLiteral("-b"), QStringLiteral("16"), path, QStringLiteral("trim"),
              QStringLiteral("0"), QString::number(seconds)},
             environment())) {
        return {};
    }
    return path;
}

/*
 * Builds a private speech chain for a test and turns what it says into countable text. start()
 * writes the speech-dispatcher configuration into a temporary folder, launches the server there,
 * then launches Orca against the server's socket. The spoken texts reach the rest of the class
 * through one file, which heard() reads afresh on each call and the counting methods search.
 * start() itself relies on that counting to learn that Orca is speaking, so its success shows the
 * chain works from end to end.
 */
#include "app/ScreenReaderSpeech.h"

#include "audio/ChildProcess.h"
#include "support/TestStrings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>

namespace {

const QString spokenFile = s("spoken.txt");
const QString orcaIsOn = s("Screen reader on");

bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(contents) == contents.size();
}

// The words of `text`, lower-cased, one blank between them and one on each side.
QString wordsOf(const QString &text)
{
    // Punctuation and blanks both separate words, so "notification Copied." becomes " notification
    // copied ". The outer blanks make a substring search match whole words: " on " is not found in
    // " notification ".
    static const QRegularExpression between(s("[^\\p{L}\\p{N}]+"));
    return u' ' + text.toLower().split(between, Qt::SkipEmptyParts).join(u' ') + u' ';
}

void stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    // A process that ignores the polite request is killed after 5 seconds, so stopping one takes
    // about 10 seconds at worst.
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

} // namespace

ScreenReaderSpeech::~ScreenReaderSpeech()
{
    // Orca goes first because it is the client of the speech server. Both have been stopped before
    // the members are destroyed, so the temporary folder is removed last.
    stop(m_orca);
    stop(m_speech);
}

bool ScreenReaderSpeech::isAvailable()
{
    return !QStandardPaths::findExecutable(s("orca")).isEmpty()
           && !QStandardPaths::findExecutable(s("speech-dispatcher")).isEmpty()
           && QFileInfo::exists(s("/usr/lib/speech-dispatcher-modules/sd_generic"));
}

std::optional<QString> ScreenReaderSpeech::start(const QByteArray &display)
{
    if (!m_folder.isValid())
        return s("no folder for the screen reader");
    const QString root = m_folder.path();
    const QString config = root + s("/config/speech-dispatcher");
    const QString socket = root + s("/runtime/speechd.sock");
    const QByteArray spoken = (root + u'/' + spokenFile).toUtf8();
    // The module gets each text as $DATA, quoted for the shell by the module itself.
    const bool written =
        writeFile(config + s("/speechd.conf"),
                  "AddModule \"record\" \"sd_generic\" \"record.conf\"\n"
                  "DefaultModule record\n"
                  "LanguageDefaultModule \"en\" \"record\"\n"
                  // libao's null driver (see .libao): no sound server is needed to speak.
                  "AudioOutputMethod \"libao\"\n"
                  "DisableAutoSpawn\n")
        && writeFile(config + s("/modules/record.conf"),
                     "GenericExecuteSynth \"printf '%s\\\\n' \\'$DATA\\' >> '" + spoken + "'\"\n"
                     "GenericLanguage \"en\" \"en\" \"utf-8\"\n"
                     "AddVoice \"en\" \"MALE1\" \"en\"\n")
        && writeFile(root + s("/home/.libao"), "default_driver=null\n") && QDir().mkpath(root + s("/runtime"))
        && QFile::setPermissions(root + s("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The chain above stops at its first failure, so this one check covers the files, the runtime
    // folder and its owner-only permissions.
    if (!written)
        return s("the screen reader's configuration could not be written in ") + root;

    // Starts from the test's own environment, so variables not replaced below, such as a session
    // bus address, still reach both processes.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(s("HOME"), root + s("/home"));
    environment.insert(s("XDG_RUNTIME_DIR"), root + s("/runtime"));
    environment.insert(s("XDG_CONFIG_HOME"), root + s("/config"));
    environment.insert(s("XDG_DATA_HOME"), root + s("/data"));
    environment.insert(s("XDG_CACHE_HOME"), root + s("/cache"));
    environment.insert(s("DISPLAY"), QString::fromLatin1(display));
    // The same socket path is given to the server below; this is how Orca finds this server rather
    // than the user's.
    environment.insert(s("SPEECHD_ADDRESS"), s("unix_socket:") + socket);
    environment.remove(s("WAYLAND_DISPLAY"));

    m_speech.setProcessEnvironment(environment);
    m_speech.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(m_speech);
    m_speech.start(s("speech-dispatcher"), {s("--run-single"), s("--timeout"), s("0"), s("--config-dir"), config,
                                           s("--communication-method"), s("unix_socket"), s("--socket-path"),
                                           socket, s("--log-dir"), root + s("/log")});
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(socket)) {
        if (deadline.hasExpired() || m_speech.state() == QProcess::NotRunning)
            return s("speech-dispatcher did not start: ") + diagnostics();
        // Running the event loop lets QProcess notice an exit, which the state check above depends
        // on.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }

    m_orca.setProcessEnvironment(environment);
    m_orca.setProcessChannelMode(QProcess::MergedChannels);
    endWithParent(m_orca);
    m_orca.start(s("orca"), {s("--user-prefs"), root + s("/data/orca")});
    deadline.setRemainingTime(60000);
    // Orca's own greeting is the sign of readiness, so it must be spoken with this English
    // wording.
    while (timesHeard(orcaIsOn) == 0) {
        if (deadline.hasExpired() || m_orca.state() == QProcess::NotRunning)
            return s("Orca did not come on: ") + diagnostics();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return std::nullopt;
}

QStringList ScreenReaderSpeech::heard() const
{
    QFile file(m_folder.filePath(spokenFile));
    // The file does not exist until the first text is spoken, so that case reads as nothing heard.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

int ScreenReaderSpeech::timesHeard(const QString &text, const QString &start) const
{
    const QString wanted = wordsOf(text);
    int times = 0;
    // The prefix is compared with the raw line, case included, while the words are compared
    // normalised. A line counts once however often it repeats the text.
    for (const QString &line : heard())
        times += line.startsWith(start) && wordsOf(line).contains(wanted) ? 1 : 0;
    return times;
}

int ScreenReaderSpeech::timesHeard(const QString &text) const
{
    return timesHeard(text, QString());
}

int ScreenReaderSpeech::timesNotified(const QString &text) const
{
    return timesHeard(text, s("notification "));
}

QString ScreenReaderSpeech::diagnostics() const
{
    QString text = s("heard:\n  ") + heard().join(s("\n  "));
    // peek() is not const, hence the cast. It returns the earliest unread 8192 bytes, so later
    // output of a talkative process is left out.
    const auto outputOf = [](const QProcess &process) {
        // Read without taking it: the processes may still be running.
        return QString::fromUtf8(const_cast<QProcess &>(process).peek(8192));
    };
    text += s("\nspeech-dispatcher:\n") + outputOf(m_speech) + s("\norca:\n") + outputOf(m_orca);
    return text;
}

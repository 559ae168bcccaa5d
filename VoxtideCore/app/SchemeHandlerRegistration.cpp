/*
 * Registers the running executable for the application's links in two steps: it writes a desktop
 * entry built from the template, then has xdg-mime make that entry the default handler.
 * ensureRegistered() drives both and compares the entry on disk with the wanted text first, so an
 * unchanged entry costs one file read and starts no process. The result separates a failed write
 * from a failed association. A separate static check looks for an installed entry that already
 * lists the scheme.
 */
#include "app/SchemeHandlerRegistration.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(schemeRegistrationLog, "com.voxtide.app")

constexpr int xdgMimeTimeoutMs = 30'000;

bool isReserved(QChar c)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

} // namespace

SchemeHandlerRegistration::SchemeHandlerRegistration(QString entryTemplate, QString executablePath,
                                                     QString applicationsFolder)
    : m_template(std::move(entryTemplate))
    , m_executable(std::move(executablePath))
    , m_folder(std::move(applicationsFolder))
{
}

// Works in the reverse order of reading: the file parser undoes the string escapes, then the
// launcher undoes the quoting. The path /opt/a b$ becomes "/opt/a b\$" after quoting and "/opt/a
// b\\$" in the file; /opt/50% becomes /opt/50%% and needs no quotes.
QString SchemeHandlerRegistration::execArgument(const QString &argument)
{
    // First the Exec quoting, which a launcher undoes after reading the value...
    QString quoted;
    // An empty argument is quoted as well, since without the quotes it would vanish from the line.
    if (argument.isEmpty() || std::any_of(argument.begin(), argument.end(), isReserved)) {
        quoted += u'"';
        for (const QChar c : argument) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                quoted += u'\\';
            quoted += c;
        }
        quoted += u'"';
    } else {
        quoted = argument;
    }
    // ...and "%" introduces a field code even inside quotes...
    quoted.replace(u'%', QStringLiteral("%%"));
    // ...then the escapes of every string value, which the file parser undoes first.
    QString escaped;
    // One pass over the characters, so a backslash added here is not escaped a second time.
    for (const QChar c : quoted) {
        if (c == u'\\')
            escaped += QStringLiteral("\\\\");
        else if (c == u'\n')
            escaped += QStringLiteral("\\n");
        else if (c == u'\t')
            escaped += QStringLiteral("\\t");
        else if (c == u'\r')
            escaped += QStringLiteral("\\r");
        else
            escaped += c;
    }
    return escaped;
}

QString SchemeHandlerRegistration::entryText() const
{
    QString text = m_template;
    text.replace(QLatin1String(executablePlaceholder), execArgument(m_executable));
    return text;
}

QString SchemeHandlerRegistration::entryPath() const
{
    const QString folder =
        m_folder.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation) : m_folder;
    // An empty path tells ensureRegistered() that no folder is known; without this check the file
    // name would be resolved against the working directory.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QLatin1String(entryFileName));
}

bool SchemeHandlerRegistration::installedEntryHandlesScheme(const QStringList &applicationFolders)
{
    const QStringList folders = applicationFolders.isEmpty()
                                    ? QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)
                                    : applicationFolders;
    for (const QString &folder : folders) {
        QFile entry(QDir(folder).filePath(QLatin1String(installedEntryFileName)));
        // A folder without the entry, or with an unreadable one, is passed over and the search
        // goes on.
        if (!entry.open(QIODevice::ReadOnly))
            continue;
        while (!entry.atEnd()) {
            const QByteArray line = entry.readLine().trimmed();
            if (!line.startsWith("MimeType="))
                continue;
            // Whole items are compared, so a longer type that merely begins with ours does not
            // count. The usual trailing semicolon only adds an empty item.
            const QList<QByteArray> types = line.mid(int(qstrlen("MimeType="))).split(';');
            if (types.contains(QByteArray(mimeType)))
                return true;
        }
    }
    return false;
}

SchemeHandlerRegistration::Result SchemeHandlerRegistration::ensureRegistered() const
{
    // These checks come before the disk is touched, so a failure here leaves an existing entry as
    // it was.
    if (!m_template.contains(QLatin1String(executablePlaceholder)))
        return {Outcome::failed, QStringLiteral("the desktop entry template has no executable placeholder")};
    if (m_executable.isEmpty())
        return {Outcome::failed, QStringLiteral("the executable's path is unknown")};
    const QString path = entryPath();
    if (path.isEmpty())
        return {Outcome::failed, QStringLiteral("there is no applications folder")};

    const QByteArray entry = entryText().toUtf8();
    // Compares bytes, so a moved executable or a changed template both lead to a rewrite. An entry
    // that is missing or cannot be read falls through to the write.
    if (QFile existing(path); existing.open(QIODevice::ReadOnly) && existing.readAll() == entry)
        return {Outcome::alreadyCurrent, {}};

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return {Outcome::failed, QStringLiteral("cannot create %1").arg(QFileInfo(path).absolutePath())};
    // QSaveFile writes to a temporary file and replaces the entry at commit(), so a failed write
    // leaves the old entry whole. The entry must be in place before xdg-mime is given its name.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entry) != entry.size() || !file.commit())
        return {Outcome::failed, QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};

    QProcess xdgMime;
    xdgMime.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    xdgMime.setStandardOutputFile(QProcess::nullDevice());
    xdgMime.start(m_xdgMime, {QStringLiteral("default"), QLatin1String(entryFileName), QLatin1String(mimeType)});
    // False covers both a program that never started and one still running after 30 seconds;
    // error() tells them apart for the message.
    if (!xdgMime.waitForFinished(xdgMimeTimeoutMs)) {
        const QString why = xdgMime.error() == QProcess::FailedToStart ? QStringLiteral("could not be started")
                                                                        : QStringLiteral("did not finish");
        xdgMime.kill();
        // Gives the killed process up to a second to go before the QProcess is destroyed.
        xdgMime.waitForFinished(1000);
        return {Outcome::entryWrittenOnly, QStringLiteral("%1 %2").arg(m_xdgMime, why)};
    }
    // A crash counts as a failure too, whatever the exit code says.
    if (xdgMime.exitStatus() != QProcess::NormalExit || xdgMime.exitCode() != 0)
        return {Outcome::entryWrittenOnly,
                QStringLiteral("%1 failed with status %2").arg(m_xdgMime).arg(xdgMime.exitCode())};
    qCInfo(schemeRegistrationLog) << "Registered as the handler of" << mimeType;
    return {Outcome::registered, {}};
}
